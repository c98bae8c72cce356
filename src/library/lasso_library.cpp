/*
 * Keeps the lasso presets, their groups, their order and the favourites in memory and in step with
 * the files of one folder. Loading reads the groups and preset files first, then sorts the presets
 * by the order file, and finally reads the favourites, which are checked against the loaded
 * presets. The uuid ties it together: it is the preset's file stem, its line in the order file and
 * its key among the favourites. Editing methods change the lists first and then write the files
 * concerned.
 */
#include "library/lasso_library.h"

#include "brush/brush_preset.h"
#include "core/durable_save_file.h"
#include "document/unique_ids.h"
#include "library/lasso_set_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace vesk {

namespace {

const QString kGroupsFile = QStringLiteral("groups.txt");
const QString kOrderFile = QStringLiteral("order.txt");
const QString kFavouritesFile = QStringLiteral("favourites.txt");

// The lines of a text file with their trailing CR and LF stripped; empty when it cannot be read.
bool readLines(const QString& path, std::vector<std::string>& lines) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Blank lines are kept as empty strings; the readers below skip them.
    while (!f.atEnd()) {
        QByteArray line = f.readLine();
        while (!line.isEmpty() && (line.endsWith('\n') || line.endsWith('\r')))
            line.chop(1);
        lines.emplace_back(line.constData(), size_t(line.size()));
    }
    return true;
}

} // namespace

QString lassoPresetFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(base.isEmpty() ? QStringLiteral(".") : base).filePath(QStringLiteral("lassopresets"));
}

void LassoLibrary::load() {
    presets.clear();
    QDir().mkpath(folder);
    const QFileInfo info(folder);
    if (!info.exists() || !info.isDir())
        return;
    readGroups();
    const QDir dir(folder);
    // Sorting by name gives a repeatable order for presets that the order file does not mention.
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& file : files) {
        if (!file.fileName().endsWith(QStringLiteral(".lassoset"), Qt::CaseSensitive))
            continue;
        LassoPaintPreset preset;
        if (!readLassoSetFile(file.filePath(), preset))
            continue;
        // The file's stem replaces the uuid stored inside, so a renamed or duplicated file gets
        // its own identity and presetFilePath leads back to the file it was read from. Only the
        // last suffix is cut: a.b.lassoset gives a.b.
        const std::string stem = file.completeBaseName().toUtf8().toStdString();
        if (!stem.empty())
            preset.uuid = stem;
        presets.push_back(std::move(preset));
    }
    reorderByOrderFile();
    // Has to follow the loading of the presets, because a favourite without a loaded preset is
    // dropped.
    readFavourites();
}

void LassoLibrary::readGroups() {
    groups.clear();
    std::vector<std::string> lines;
    if (!readLines(QDir(folder).filePath(kGroupsFile), lines))
        return;
    for (const std::string& line : lines) {
        // A line is id, tab, 1 or 0, tab, name. Only the first two tabs separate, so a name may
        // itself contain tabs. Lines with fewer tabs are skipped, and so are those with an empty
        // id, since an empty id stands for ungrouped.
        const size_t first = line.find('\t');
        if (first == std::string::npos)
            continue;
        const size_t second = line.find('\t', first + 1);
        if (second == std::string::npos || first == 0)
            continue;
        LassoPresetGroup g;
        g.id = line.substr(0, first);
        g.collapsed = line.substr(first + 1, second - first - 1) == "1";
        g.name = line.substr(second + 1);
        groups.push_back(std::move(g));
    }
}

void LassoLibrary::reorderByOrderFile() {
    std::vector<std::string> lines;
    if (!readLines(QDir(folder).filePath(kOrderFile), lines))
        return;
    std::vector<LassoPaintPreset> ordered;
    // Marks presets already moved out, so a repeated uuid in the file cannot pick up an emptied
    // entry.
    std::vector<bool> placed(presets.size(), false);
    for (const std::string& uuid : lines) {
        if (uuid.empty())
            continue;
        // Lines naming an unknown uuid match nothing. With presets a, b, c and lines c, x, a the
        // result is c, a, b.
        for (size_t i = 0; i < presets.size(); ++i)
            if (!placed[i] && presets[i].uuid == uuid) {
                placed[i] = true;
                ordered.push_back(std::move(presets[i]));
                break;
            }
    }
    // Presets the file does not list follow at the end in their previous order, so none is lost.
    for (size_t i = 0; i < presets.size(); ++i)
        if (!placed[i])
            ordered.push_back(std::move(presets[i]));
    presets = std::move(ordered);
}

void LassoLibrary::readFavourites() {
    favourites.clear();
    std::vector<std::string> lines;
    if (!readLines(QDir(folder).filePath(kFavouritesFile), lines))
        return;
    for (const std::string& line : lines) {
        // The text after the tab is the preset name that saveFavourites adds, and it is ignored
        // here. A line without a tab is taken whole as the uuid.
        const std::string uuid = line.substr(0, line.find('\t'));
        // Unknown and repeated uuids are left out of the list in memory; the file keeps them until
        // the next saveFavourites.
        if (uuid.empty() || indexOfUuid(uuid) < 0 ||
            std::find(favourites.begin(), favourites.end(), uuid) != favourites.end())
            continue;
        favourites.push_back(uuid);
    }
}

int LassoLibrary::indexOfUuid(const std::string& uuid) const {
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].uuid == uuid)
            return int(i);
    return -1;
}

int LassoLibrary::indexOfGroup(const std::string& id) const {
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].id == id)
            return int(i);
    return -1;
}

QString LassoLibrary::presetFilePath(const std::string& uuid) const {
    return QDir(folder).filePath(QString::fromStdString(uuid) + QStringLiteral(".lassoset"));
}

bool LassoLibrary::savePresetFile(int index) {
    if (index < 0 || index >= int(presets.size()))
        return false;
    const LassoPaintPreset& p = presets[size_t(index)];
    // A uuid that is no plain file stem would write outside the folder.
    if (!isValidPresetId(p.uuid)) {
        qWarning().noquote() << "[Lasso] Refused to write a preset whose id is no file name:"
                             << QString::fromStdString(p.uuid);
        return false;
    }
    QDir().mkpath(folder);
    const QString path = presetFilePath(p.uuid);
    if (!writeLassoSetFile(path, p)) {
        qWarning().noquote() << "[Lasso] Could not write" << path;
        return false;
    }
    return true;
}

bool LassoLibrary::writeText(const QString& name, const QByteArray& bytes) {
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    QString error;
    if (!saveFileDurably(path, bytes, &error)) {
        qWarning().noquote() << "[Lasso] Could not write" << path << "-" << error;
        return false;
    }
    return true;
}

bool LassoLibrary::saveGroups() {
    // The same three tab-separated fields that readGroups expects.
    QByteArray out;
    for (const LassoPresetGroup& g : groups) {
        out += QByteArray::fromStdString(g.id);
        out += g.collapsed ? "\t1\t" : "\t0\t";
        out += QByteArray::fromStdString(g.name);
        out += '\n';
    }
    return writeText(kGroupsFile, out);
}

bool LassoLibrary::saveOrder() {
    QByteArray out;
    for (const LassoPaintPreset& p : presets) {
        out += QByteArray::fromStdString(p.uuid);
        out += '\n';
    }
    return writeText(kOrderFile, out);
}

bool LassoLibrary::saveFavourites() {
    QByteArray out;
    for (const std::string& uuid : favourites) {
        out += QByteArray::fromStdString(uuid);
        out += '\t';
        const int i = indexOfUuid(uuid);
        // A favourite whose preset has gone is still written, with nothing after the tab.
        if (i >= 0)
            out += QByteArray::fromStdString(presets[size_t(i)].name);
        out += '\n';
    }
    return writeText(kFavouritesFile, out);
}

std::string LassoLibrary::entryUuid(const std::string& uuid) const {
    // Tests only whether the uuid can serve as a file name. Whether it is already in use is left
    // to the callers, which answer that differently: addPreset returns the existing entry,
    // appendPreset makes a new uuid.
    return isValidPresetId(uuid) ? uuid : makeUuid();
}

void LassoLibrary::insertPreset(int index, LassoPaintPreset preset) {
    const int at = std::clamp(index, 0, int(presets.size()));
    presets.insert(presets.begin() + at, std::move(preset));
}

// Adding a uuid that is already present changes nothing: the preset passed in is discarded and the
// index of the existing one is returned, so a caller cannot tell this case from the index alone.
int LassoLibrary::addPreset(LassoPaintPreset preset, int index) {
    preset.uuid = entryUuid(preset.uuid);
    const int existing = indexOfUuid(preset.uuid);
    if (existing >= 0)
        return existing;
    // A group this library does not have is cleared, so the preset is saved as ungrouped.
    if (!preset.groupId.empty() && indexOfGroup(preset.groupId) < 0)
        preset.groupId.clear();
    // With 3 presets, index -1 becomes 0 and 99 becomes 3, which is the end.
    const int at = std::clamp(index, 0, int(presets.size()));
    presets.insert(presets.begin() + at, std::move(preset));
    savePresetFile(at);
    saveOrder();
    return at;
}

int LassoLibrary::appendPreset(LassoPaintPreset preset, bool* written) {
    preset.uuid = entryUuid(preset.uuid);
    // A second preset with a uuid already in use would overwrite the first one's file.
    while (indexOfUuid(preset.uuid) >= 0)
        preset.uuid = makeUuid();
    // Unlike addPreset, the group id is kept even when no such group exists; groupedPresets then
    // lists the preset among the ungrouped.
    presets.push_back(std::move(preset));
    const int at = int(presets.size()) - 1;
    const bool saved = savePresetFile(at);
    if (written)
        *written = saved;
    // The order is written whether or not the preset's file was, since the preset stays in the
    // list either way.
    saveOrder();
    return at;
}

std::string LassoLibrary::createFolder(const std::string& name) {
    LassoPresetGroup g;
    g.id = makeUuid();
    g.name = name.empty() ? std::string("Group") : name;
    // Copied rather than moved, because the id is returned afterwards.
    groups.push_back(g);
    saveGroups();
    return g.id;
}

void LassoLibrary::removeGroup(const std::string& id) {
    const int g = indexOfGroup(id);
    if (g < 0)
        return;
    groups.erase(groups.begin() + g);
    // Membership is stored in each preset's own file, so every member is rewritten. The groups
    // file comes last: a stop halfway leaves a group with fewer members rather than presets naming
    // a group that is gone.
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].groupId == id) {
            presets[i].groupId.clear();
            savePresetFile(int(i));
        }
    saveGroups();
}

void LassoLibrary::setPresetGroup(int index, const std::string& groupId) {
    if (index < 0 || index >= int(presets.size()) || presets[size_t(index)].groupId == groupId)
        return;
    // The group id is taken as given, without checking that the group exists; an empty one makes
    // the preset ungrouped.
    presets[size_t(index)].groupId = groupId;
    savePresetFile(index);
}

std::vector<std::pair<std::string, std::vector<int>>> LassoLibrary::groupedPresets() const {
    std::vector<std::pair<std::string, std::vector<int>>> out;
    // The first entry has an empty id and is present even when it has no members. It also collects
    // presets whose group is unknown, so they remain reachable. The numbers are indices into
    // presets and go stale once that list changes.
    out.emplace_back(std::string(), std::vector<int>());
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].groupId.empty() || indexOfGroup(presets[i].groupId) < 0)
            out[0].second.push_back(int(i));
    for (const LassoPresetGroup& g : groups) {
        std::vector<int> members;
        for (size_t i = 0; i < presets.size(); ++i)
            if (presets[i].groupId == g.id)
                members.push_back(int(i));
        out.emplace_back(g.id, std::move(members));
    }
    return out;
}

void LassoLibrary::moveFavourite(const std::string& uuid, int places) {
    const auto it = std::find(favourites.begin(), favourites.end(), uuid);
    if (it == favourites.end() || places == 0)
        return;
    const int from = int(it - favourites.begin());
    const int to = from + places;
    // A move past either end is ignored, not shortened. In a b c d, moving a by 2 gives b c a d,
    // while moving it by 4 does nothing.
    if (to < 0 || to >= int(favourites.size()))
        return;
    std::string moving = std::move(favourites[size_t(from)]);
    favourites.erase(favourites.begin() + from);
    favourites.insert(favourites.begin() + to, std::move(moving));
    saveFavourites();
}

void LassoLibrary::dropFavourite(const std::string& uuid, const std::string& before) {
    const auto it = std::find(favourites.begin(), favourites.end(), uuid);
    if (it == favourites.end())
        return;
    std::string moving = *it;
    favourites.erase(it);
    // Looked up after the erase, which invalidates earlier iterators. In a b c, dropping c before
    // a gives c a b.
    const auto target =
        before.empty() ? favourites.end() : std::find(favourites.begin(), favourites.end(), before);
    favourites.insert(target, std::move(moving));
    saveFavourites();
}

} // namespace vesk
