// Images brought in as tip shapes, stamp and textured brushes and textures, on real folders.
#include "brush/stamp_library.h"
#include "brush/texture_library.h"
#include "library/brush_preset_library.h"
#include "library/image_import.h"
#include "pack_test_util.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace vesk;
using namespace packtest;

namespace {

// Draws a 12 x 12 square in a 24 x 24 white image. A different colour gives a different file, and
// the tests rely on that to tell a copied image from one already in the folder. The format comes
// from the argument, not from the extension.
bool writeImage(const QString& path, QColor colour, const char* format = "PNG") {
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 6; y < 18; ++y)
        for (int x = 6; x < 18; ++x)
            image.setPixelColor(x, y, colour);
    return image.save(path, format);
}

} // namespace

// init() runs before every test function and every data row, so each starts with empty folders.
// Sources lie in "elsewhere" and the library in "brushes", which lets a test tell a copied file
// from one registered in place.
class TestLibraryImageImport : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    QString at(const QString& name) const { return dir_->filePath(name); }
    std::filesystem::path folder() const { return std::filesystem::path(at("brushes").toStdString()); }

private slots:
    void init() {
        // Replacing the pointer destroys the previous QTemporaryDir, which removes that test's
        // files.
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        QDir().mkpath(at("brushes"));
        QDir().mkpath(at("elsewhere"));
    }

    void tipShapes() {
        StampLibrary stamps;
        QCOMPARE(ImageImport::importImage(stamps, at("elsewhere/tip.png").toStdString(), "x"),
                 -1); // not loaded
        stamps.load(folder());
        // Added after load(), so this file is not registered yet, but its name is already taken on
        // disk. That is why the import below becomes tip_2.png.
        QVERIFY(writeImage(at("brushes/tip.png"), Qt::black));
        QVERIFY(writeImage(at("elsewhere/tip.png"), Qt::gray));
        const std::string source = at("elsewhere/tip.png").toStdString();
        const int32_t second = ImageImport::importImage(stamps, source, "Second");
        QVERIFY(second >= 0);
        QCOMPARE(stamps.entries[size_t(second)].fileName, std::string("tip_2.png"));
        // The copy matches byte for byte; the image is not encoded again.
        QCOMPARE(readAll(at("brushes/tip_2.png")), readAll(at("elsewhere/tip.png")));
        QVERIFY(readAll(at("brushes/tip.png")) != readAll(at("elsewhere/tip.png")));
        // Importing the same source again makes another copy, without looking for equal content.
        // The empty name is replaced by one made from the new file name.
        const int32_t third = ImageImport::importImage(stamps, source, "");
        QCOMPARE(stamps.entries[size_t(third)].fileName, std::string("tip_3.png"));
        QCOMPARE(stamps.entries[size_t(third)].displayName, StampLibrary::displayNameFor("tip_3.png"));

        // A file already in the folder is registered without a copy, and once.
        const std::string inFolder = at("brushes/tip.png").toStdString();
        const int32_t own = ImageImport::importImage(stamps, inFolder, "Own");
        QVERIFY(own >= 0);
        QVERIFY(!QFile::exists(at("brushes/tip_4.png")));
        // A second import of a registered file returns the same index and leaves the first display
        // name in place.
        QCOMPARE(ImageImport::importImage(stamps, inFolder, "Again"), own);
        QCOMPARE(stamps.entries[size_t(own)].displayName, std::string("Own"));
        // An upper-case name whose lower-case namesake is registered gives that entry.
        QVERIFY(writeImage(at("brushes/TIP.PNG"), Qt::red));
        QCOMPARE(ImageImport::importImageFile(stamps, at("brushes/TIP.PNG").toStdString(), "Upper"), own);
        QCOMPARE(ImageImport::importImageFile(stamps, at("brushes/none.png").toStdString(), "None"), -1);

        // The index file keeps the names.
        StampLibrary reread;
        // No save was called, so the names found here were written by the imports.
        reread.load(folder());
        const int32_t i = reread.indexOfFile("tip_2.png");
        QVERIFY(i >= 0);
        QCOMPARE(reread.entries[size_t(i)].displayName, std::string("Second"));
    }

    // With the name and all 998 numbered alternatives taken, nothing is overwritten.
    void allAlternativesTaken() {
        StampLibrary stamps;
        stamps.load(folder());
        QVERIFY(writeAll(at("brushes/full.png"), "taken"));
        // The numbers run from 2 to 999, which is 998 names. The import has to give up after them,
        // without reusing full_999.png or going on to full_1000.png.
        for (int n = 2; n <= 999; ++n)
            QVERIFY(writeAll(at("brushes/full_%1.png").arg(n), "taken"));
        QVERIFY(writeImage(at("elsewhere/full.png"), Qt::black));
        QCOMPARE(ImageImport::importImage(stamps, at("elsewhere/full.png").toStdString(), "Full"), -1);
        QCOMPARE(readAll(at("brushes/full_999.png")), QByteArray("taken"));
        QVERIFY(!QFile::exists(at("brushes/full_1000.png")));
    }

    void stampBrushes_data() {
        QTest::addColumn<bool>("textured");
        QTest::addColumn<int>("tipKind");
        QTest::newRow("stamp") << false << 2;
        QTest::newRow("textured") << true << 3;
    }
    // Runs once as a plain stamp and once as a textured brush. The rows differ only in the
    // expected tipKind; naming, copying and saving are the same for both.
    void stampBrushes() {
        QFETCH(bool, textured);
        BrushPresetLibrary library(folder());
        library.load();
        QVERIFY(writeImage(at("elsewhere/ink blot.jpg"), Qt::black, "JPG"));
        const std::string image = at("elsewhere/ink blot.jpg").toStdString();
        const int32_t index = ImageImport::importStampImage(library, image, "", textured);
        QCOMPARE(index, int32_t(library.presets.size()) - 1);
        const BrushPreset& p = library.presets[size_t(index)];
        QTEST(p.tipKind, "tipKind");
        QCOMPARE(p.hardness, 1.0f);
        QVERIFY(p.groupId.empty());
        // With an empty name given, the brush is called after the image file without its
        // extension.
        QCOMPARE(p.name, std::string("ink blot"));
        QVERIFY(isValidPresetId(p.id));
        // The copy is named after the preset's id and ends in ".png" whatever the source format
        // was.
        QCOMPARE(QString::fromStdString(p.stampName),
                 at("brushes/" + QString::fromStdString(p.id) + "_stamp.png"));
        QCOMPARE(readAll(QString::fromStdString(p.stampName)), readAll(at("elsewhere/ink blot.jpg")));
        // FF D8 is how a JPEG begins, so the contents were kept as they were despite the new
        // extension.
        QVERIFY(readAll(QString::fromStdString(p.stampName)).startsWith("\xFF\xD8"));
        QVERIFY(p.stamp);
        QVERIFY(QFile::exists(QString::fromStdString(library.presetFilePath(p.id).string())));
        QCOMPARE(
            ImageImport::importStampImage(library, at("elsewhere/none.png").toStdString(), "x", textured),
            -1);
    }

    void textures() {
        TextureLibrary textures(std::filesystem::path(at("textures").toStdString()));
        // The folder has to exist before load(), and init() does not make this one.
        QDir().mkpath(at("textures"));
        textures.load();
        QVERIFY(writeImage(at("elsewhere/paper.rough.v2.png"), Qt::darkGray));
        const int32_t index =
            ImageImport::importImage(textures, at("elsewhere/paper.rough.v2.png").toStdString());
        QVERIFY(index >= 0);
        // Only the last extension is removed; the earlier dots belong to the name.
        QCOMPARE(textures.entries[size_t(index)].name, std::string("paper.rough.v2"));
        QVERIFY(QFile::exists(QString::fromStdString(textures.pathFor(textures.entries[size_t(index)]))));
        QCOMPARE(ImageImport::importImage(textures, at("elsewhere/none.png").toStdString()), -1);
    }
};

QTEST_GUILESS_MAIN(TestLibraryImageImport)
#include "test_library_image_import.moc"
