// Brushes in and out of the brush panel, on the offscreen platform over a brush folder and a
// texture library of the test's own: the refresh an import ends with and the filing of an
// import's tip shapes and textures into groups.
#include "app/settings/app_settings.h"
#include "brush/brush_tip.h"
#include "brush/texture_asset.h"
#include "brush/texture_library.h"
#include "panels/library_panels_fixture.h"
#include "support/test_settings.h"
#include "ui/brushes/brush_panel.h"
#include "ui/library/library_picker_button.h"

#include <QtTest>

#include <algorithm>
#include <memory>

using namespace vesk;

namespace {

// The keys filed under the group of that name, in their order; empty when there is no such
// group.
QStringList membersOf(const AssetGroupList& groups, const std::string& name) {
    std::string id;
    for (const LibraryGroup& g : groups.groups)
        if (g.name == name) {
            id = g.id;
            break;
        }
    if (id.empty())
        return {};
    std::vector<std::pair<int32_t, std::string>> members;
    for (const auto& [key, m] : groups.membership)
        if (m.groupId == id)
            members.emplace_back(m.order, key);
    std::sort(members.begin(), members.end());
    QStringList out;
    for (const auto& member : members)
        out << QString::fromStdString(member.second);
    return out;
}

int groupsNamed(const AssetGroupList& groups, const std::string& name) {
    return int(std::count_if(groups.groups.begin(), groups.groups.end(),
                             [&](const LibraryGroup& g) { return g.name == name; }));
}

} // namespace

class TestBrushImport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void importRefreshSeesFilesAddedBehindTheLibrary_data();
    void importRefreshSeesFilesAddedBehindTheLibrary();
    void packAssetsAreFiledUnderTheGroupName();
    void packAssetsWithoutAGroupNameStayWhereTheyAre();

private:
    BrushPanel& panel();
    QString brushFolder() { return QString::fromStdString(panel().library().folder.string()); }

    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::ScopedHome> home_;
    std::unique_ptr<QTemporaryDir> textureDir_;
    std::unique_ptr<TextureLibrary> textures_;
    std::unique_ptr<BrushPanel> panel_;
};

void TestBrushImport::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
}

void TestBrushImport::init() {
    AppSettings::instance().settings.clear();
    home_ = std::make_unique<test::ScopedHome>();
    textureDir_ = std::make_unique<QTemporaryDir>();
    const std::filesystem::path folder = textureDir_->path().toStdString();
    test::writeTexture(folder, "grain", "Grain", test::stripes(QColor(40, 40, 40), QColor(220, 220, 220)),
                       false);
    textures_ = std::make_unique<TextureLibrary>(folder);
    textures_->load();
}

void TestBrushImport::cleanup() {
    panel_.reset();
    textures_.reset();
    textureDir_.reset();
    home_.reset();
}

BrushPanel& TestBrushImport::panel() {
    if (!panel_) {
        panel_ = std::make_unique<BrushPanel>();
        test::writeTipShape(QString::fromStdString(panel_->library().folder.string()) +
                            QStringLiteral("/a.png"));
        panel_->refreshStamps();
        panel_->setTextureLibrary(textures_.get());
    }
    return *panel_;
}

void TestBrushImport::importRefreshSeesFilesAddedBehindTheLibrary_data() {
    QTest::addColumn<bool>("textures");
    QTest::newRow("after a brush set: textures too") << true;
    QTest::newRow("after a pack: tip shapes only") << false;
}

// The brush names a tip shape and a texture that an import is about to write; after the
// refresh every picker shows them, and a picker opened later draws the new shape's thumbnail.
void TestBrushImport::importRefreshSeesFilesAddedBehindTheLibrary() {
    QFETCH(bool, textures);
    BrushPanel& p = panel();
    p.ensureStampThumbnails();
    BrushPreset preset;
    preset.name = "Imported";
    preset.tipKind = BrushTip::Stamp;
    preset.stampName = (brushFolder() + QStringLiteral("/late.png")).toStdString();
    preset.dual.enabled = true;
    preset.dual.tipType = DualTipType::Sampled;
    preset.dual.stampName = preset.stampName;
    preset.texture.enabled = true;
    preset.texture.assetId = (textures_->folder / "late.vtex").string();
    // In the library unsaved, so the refresh counts its two uses of the shape.
    p.library().presets.push_back(preset);
    p.applyPresetToControls(preset);
    QVERIFY(p.tipControls().stampButton->key().isEmpty());

    test::writeTipShape(brushFolder() + QStringLiteral("/late.png"));
    QVERIFY(textures_->addTexture("Late", makeTextureAsset(test::stripes(Qt::black, Qt::white), false),
                                  "late") >= 0);
    p.reloadStampsAndSyncButtons(textures);

    QCOMPARE(p.tipControls().stampButton->key(), QStringLiteral("late.png"));
    QCOMPARE(p.dualControls().picker->key(), QStringLiteral("late.png"));
    QCOMPARE(p.textureControls().picker->key(), textures ? QStringLiteral("late") : QString());
    const int32_t late = p.stampLibrary().indexOfFile("late.png");
    QVERIFY(late >= 0);
    QCOMPARE(p.stampLibrary().entries[size_t(late)].usage, 2);
    QVERIFY(p.stampLibrary().entries[size_t(late)].thumbnail.empty());
    p.ensureStampThumbnails();
    QCOMPARE(p.stampLibrary().entries[size_t(late)].thumbnail.size(), StampLibrary::kThumbnailBytes);
}

// Textures join the first group of the name (created when there is none) and tip shapes the
// stamp group of the name, both written to their group files; shapes written by the import
// behind the library's back are found first.
void TestBrushImport::packAssetsAreFiledUnderTheGroupName() {
    BrushPanel& p = panel();
    textures_->groups.createGroup("Inks");
    textures_->groups.createGroup("Inks");
    QVERIFY(textures_->addTexture("Paper", makeTextureAsset(test::stripes(Qt::gray, Qt::white), false),
                                  "paper") >= 0);
    test::writeTipShape(brushFolder() + QStringLiteral("/pack_1.png"));
    test::writeTipShape(brushFolder() + QStringLiteral("/pack_2.png"));

    p.filePackAssetsIntoGroups(QStringLiteral("Inks"), {"paper", "grain"}, {"pack_2.png", "pack_1.png"});

    QCOMPARE(groupsNamed(textures_->groups, "Inks"), 2);
    const auto firstInks = std::find_if(textures_->groups.groups.begin(), textures_->groups.groups.end(),
                                        [](const LibraryGroup& g) { return g.name == "Inks"; });
    QCOMPARE(textures_->groups.groupOf("paper"), firstInks->id);
    AssetGroupList texturesOnDisk;
    QVERIFY(texturesOnDisk.load(textures_->groupFilePath()));
    QCOMPARE(membersOf(texturesOnDisk, "Inks"), QStringList({"paper", "grain"}));

    AssetGroupList stampsOnDisk;
    QVERIFY(stampsOnDisk.load(p.stampLibrary().groupFilePath()));
    QCOMPARE(groupsNamed(stampsOnDisk, "Inks"), 1);
    QCOMPARE(membersOf(stampsOnDisk, "Inks"), QStringList({"pack_2.png", "pack_1.png"}));
    QCOMPARE(membersOf(p.stampLibrary().groups, "Inks"), QStringList({"pack_2.png", "pack_1.png"}));

    // A second import under the same name adds to the same groups.
    test::writeTipShape(brushFolder() + QStringLiteral("/pack_3.png"));
    p.filePackAssetsIntoGroups(QStringLiteral("Inks"), {}, {"pack_3.png"});
    QCOMPARE(groupsNamed(p.stampLibrary().groups, "Inks"), 1);
    QCOMPARE(membersOf(p.stampLibrary().groups, "Inks"),
             QStringList({"pack_2.png", "pack_1.png", "pack_3.png"}));
    QCOMPARE(membersOf(textures_->groups, "Inks"), QStringList({"paper", "grain"}));
}

void TestBrushImport::packAssetsWithoutAGroupNameStayWhereTheyAre() {
    BrushPanel& p = panel();
    test::writeTipShape(brushFolder() + QStringLiteral("/pack_1.png"));
    const size_t textureGroups = textures_->groups.groups.size();
    const std::string grainGroup = textures_->groups.groupOf("grain");
    p.filePackAssetsIntoGroups(QString(), {"grain"}, {"pack_1.png"});
    QCOMPARE(textures_->groups.groups.size(), textureGroups);
    QCOMPARE(textures_->groups.groupOf("grain"), grainGroup);
    QCOMPARE(p.stampLibrary().indexOfFile("pack_1.png"), -1);

    // Without a texture library only the tip shapes are filed.
    p.setTextureLibrary(nullptr);
    p.filePackAssetsIntoGroups(QStringLiteral("Loose"), {"grain"}, {"pack_1.png"});
    QCOMPARE(groupsNamed(textures_->groups, "Loose"), 0);
    QCOMPARE(membersOf(p.stampLibrary().groups, "Loose"), QStringList({"pack_1.png"}));
}

QTEST_MAIN(TestBrushImport)
#include "test_brush_import.moc"
