/*
 * Keeps the list of stamp images in a folder together with their names, usage counts, thumbnails
 * and groups. The folder decides which entries exist, while the index file only carries display
 * names from one session to the next. load must come first, since the index and group writers do
 * nothing until it has run. refreshUsage then rescans, counts the presets that refer to each
 * stamp, fills in missing names and sorts. File names, compared without regard to ASCII case, tie
 * entries, presets and groups together.
 */
#include "brush/stamp_library.h"

#include "brush/asset_stream.h"
#include "brush/brush_preset.h"
#include "brush/brush_tip.h"
#include "brush/image_file.h"
#include "brush/stamp_texture.h"
#include "core/durable_save_file.h"

#include <QDebug>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace vesk {

namespace {

constexpr const char* kSweepGroup = "Imported earlier";

// Changes only A to Z, whatever the locale, so the bytes of multi-byte UTF-8 characters pass
// through intact.
char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

std::string lowered(const std::string& s) {
    std::string out = s;
    std::transform(out.begin(), out.end(), out.begin(), lowerAscii);
    return out;
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

bool startsWithIgnoringCase(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && equalsIgnoringCase(s.substr(0, prefix.size()), prefix);
}

bool endsWithIgnoringCase(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && equalsIgnoringCase(s.substr(s.size() - suffix.size()), suffix);
}

std::string fileNamePart(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

bool anyNonZero(const std::vector<uint8_t>& bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; });
}

} // namespace

// Judges by the name alone, so "Leaf.PNG" passes whatever the file holds; a file that fails to
// decode shows up later, in makeThumbnail.
bool isImageFileExtension(const std::string& path) {
    const std::string ext = lowered(std::filesystem::path(path).extension().string());
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp" || ext == ".tga";
}

std::string StampLibrary::indexFilePath() const {
    return (folder / "stamps.dat").string();
}

std::string StampLibrary::groupFilePath() const {
    return (folder / "stamp_groups.dat").string();
}

std::vector<std::string> StampLibrary::assetIds() const {
    std::vector<std::string> ids;
    ids.reserve(entries.size());
    for (const StampPreset& e : entries) {
        ids.push_back(e.fileName);
    }
    return ids;
}

// The order matters: the index supplies names, the scan replaces the entries with the files
// present and takes those names over, and only then do the groups get a list of ids that matches
// the folder.
void StampLibrary::load(const std::filesystem::path& libraryFolder) {
    folder = libraryFolder;
    loaded = true;
    readIndex();
    scanFolder();
    groups.load(groupFilePath());
    groups.reconcile(assetIds());
    if (!groups.sweptLoose) {
        const int32_t swept = groups.sweepUngrouped(assetIds(), kSweepGroup);
        qDebug().noquote() << "stamp library: first run with groups -" << swept
                           << "loose tips swept into 'Imported earlier'";
        groups.save(groupFilePath());
    }
}

void StampLibrary::readIndex() {
    entries.clear();
    QFile file(QString::fromStdString(indexFilePath()));
    if (file.open(QIODevice::ReadOnly)) {
        readIndex(file);
    }
}

void StampLibrary::readIndex(QIODevice& device) {
    entries.clear();
    AssetReader in(device);
    uint32_t version = 0, count = 0;
    // The count is checked against the ceiling before the loop, so a damaged header cannot start a
    // huge read. A header that fails leaves the list empty.
    if (!in.readMagic("VSTL") || !in.readU32(version) || version != 1 || !in.readU32(count) ||
        count > kMaxIndexEntries) {
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        StampPreset e;
        if (!in.readText(e.fileName, kMaxIndexText) || !in.readText(e.displayName, kMaxIndexText)) {
            // A truncated index keeps the complete records read so far; the broken one is dropped.
            break;
        }
        entries.push_back(std::move(e));
    }
}

// Field order must match readIndex: magic, version, count, then a file name and display name per
// entry. Thumbnails and usage are not stored.
void StampLibrary::writeIndex() const {
    if (!loaded) {
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    AssetWriter out;
    out.raw("VSTL", 4);
    out.u32(1);
    out.u32(static_cast<uint32_t>(entries.size()));
    for (const StampPreset& e : entries) {
        out.text(e.fileName);
        out.text(e.displayName);
    }
    saveFileDurably(QString::fromStdString(indexFilePath()), out.bytes());
}

// Rebuilds the list from disk, so entries whose file is gone drop out and new files arrive with an
// empty display name. If the folder cannot be opened, the list ends up empty.
void StampLibrary::scanFolder() {
    std::vector<StampPreset> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, so a file whose type cannot be read is skipped without ending the
        // whole scan.
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || !isImageFileExtension(it->path().string())) {
            continue;
        }
        StampPreset e;
        e.fileName = it->path().filename().string();
        e.fullPath = it->path().string();
        found.push_back(std::move(e));
    }
    for (StampPreset& e : found) {
        for (const StampPreset& old : entries) {
            if (equalsIgnoringCase(old.fileName, e.fileName)) {
                e.displayName = old.displayName;
                e.thumbnail = old.thumbnail;
                break;
            }
        }
    }
    entries = std::move(found);
}

int32_t StampLibrary::indexOfFile(const std::string& fileOrPath) const {
    if (fileOrPath.empty()) {
        return -1;
    }
    // Only the file name counts, so a preset that stores a full path from another folder still
    // finds its stamp here.
    const std::string name = fileNamePart(fileOrPath);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (equalsIgnoringCase(entries[i].fileName, name)) {
            return int32_t(i);
        }
    }
    return -1;
}

void StampLibrary::refreshUsage(const std::vector<BrushPreset>& presets) {
    if (!loaded) {
        return;
    }
    scanFolder();
    // Counted before names are filled in below. Comparing it with the entry count afterwards tells
    // whether a name was added, and so whether the index needs writing.
    const size_t named = size_t(std::count_if(entries.begin(), entries.end(),
                                              [](const StampPreset& e) { return !e.displayName.empty(); }));
    for (StampPreset& e : entries) {
        e.usage = 0;
    }
    for (const BrushPreset& p : presets) {
        if ((p.tipKind == BrushTip::Stamp || p.tipKind == BrushTip::Textured) && !p.stampName.empty()) {
            const int32_t i = indexOfFile(p.stampName);
            if (i >= 0) {
                StampPreset& e = entries[size_t(i)];
                ++e.usage;
                // The first preset in list order that has a name supplies it; later ones only
                // raise the count. A name already set, by renameStamp for instance, is never
                // replaced here.
                if (e.displayName.empty() && !p.name.empty()) {
                    e.displayName = p.name;
                }
                if (e.thumbnail.size() != kThumbnailBytes && p.tipThumbnail.size() == kThumbnailBytes &&
                    anyNonZero(p.tipThumbnail)) {
                    e.thumbnail = p.tipThumbnail;
                }
            }
        }
        // Counted whether or not the second tip is switched on: the preset still refers to it.
        if (p.dual.tipType == DualTipType::Sampled && !p.dual.stampName.empty()) {
            const int32_t i = indexOfFile(p.dual.stampName);
            if (i >= 0) {
                StampPreset& e = entries[size_t(i)];
                // A preset that uses one stamp for both tips counts twice. No thumbnail is taken
                // on this path.
                ++e.usage;
                if (e.displayName.empty() && !p.name.empty()) {
                    e.displayName = p.name;
                }
            }
        }
    }
    for (StampPreset& e : entries) {
        if (e.displayName.empty()) {
            e.displayName = displayNameFor(e.fileName);
        }
    }
    // Equal names fall back to the file name, which keeps the order stable between runs. Sorting
    // moves entries, so an index obtained before this call may point at a different stamp after
    // it.
    std::sort(entries.begin(), entries.end(), [](const StampPreset& a, const StampPreset& b) {
        const std::string an = lowered(a.displayName), bn = lowered(b.displayName);
        if (an != bn) {
            return an < bn;
        }
        return lowered(a.fileName) < lowered(b.fileName);
    });
    if (named != entries.size()) {
        writeIndex();
    }
    groups.reconcile(assetIds());
}

// Turns "abr_Leaf_stamp.png" into "Leaf". At most one prefix goes, so "abr_pack_Leaf" becomes
// "pack_Leaf", and a stem that is nothing but a prefix stays whole.
std::string StampLibrary::displayNameFor(const std::string& fileName) {
    std::string stem = std::filesystem::path(fileName).stem().string();
    for (const char* prefix : {"abr_", "pack_", "dual_"}) {
        const std::string p(prefix);
        if (stem.size() > p.size() && startsWithIgnoringCase(stem, p)) {
            stem.erase(0, p.size());
            break;
        }
    }
    // Seven characters at least, so that one remains once the six of the suffix are gone.
    if (stem.size() >= 7 && endsWithIgnoringCase(stem, "_stamp")) {
        stem.erase(stem.size() - 6);
    }
    // A stem of 24 or more hex digits and dashes, such as a 36-character UUID, tells a reader
    // nothing and gets the generic name instead.
    const bool identifier =
        stem.size() > 23 && std::all_of(stem.begin(), stem.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-';
        });
    if (stem.empty() || identifier) {
        return "Stamp";
    }
    return stem;
}

void StampLibrary::ensureThumbnail(int32_t index) {
    if (!validIndex(index)) {
        return;
    }
    StampPreset& e = entries[size_t(index)];
    if (e.thumbnail.size() == kThumbnailBytes) {
        return;
    }
    if (!makeThumbnail(e.fullPath, e.thumbnail)) {
        // A blank thumbnail of full size marks the failure, so the next call returns early and
        // does not decode the same file again.
        e.thumbnail.assign(kThumbnailBytes, 0);
    }
}

// Writes to thumbnail only once the stamp has levels, so on failure the caller's bytes are
// unchanged.
bool StampLibrary::makeThumbnail(const std::string& imagePath, std::vector<uint8_t>& thumbnail) {
    int w = 0, h = 0, c = 0;
    DecodedPixels pixels = decodeImageFile(imagePath, w, h, c, 0);
    if (!pixels) {
        return false;
    }
    StampTexture stamp;
    const bool ok = stamp.setFromImage(pixels.get(), w, h, c, true);
    pixels.reset();
    if (!ok || !stamp.hasLevels()) {
        return false;
    }
    thumbnail.assign(kThumbnailBytes, 0);
    const int m = stamp.size - 1;
    for (int ty = 0; ty < 64; ++ty) {
        // Maps 0..63 onto -1..1 and then onto 0..m, so the outer thumbnail pixels fall on the
        // outer texels. At 63 the position is m itself, which is why the right and lower
        // neighbours need clamping.
        const float v = (float(ty) - 31.5f) / 31.5f;
        const float gy = (v + 1.0f) / 2.0f * float(m);
        const int y0 = int(std::floor(gy));
        for (int tx = 0; tx < 64; ++tx) {
            const float u = (float(tx) - 31.5f) / 31.5f;
            const float gx = (u + 1.0f) / 2.0f * float(m);
            const int x0 = int(std::floor(gx));
            const float value = stamp.sampleLevelBilinear(0, std::clamp(x0, 0, m), std::clamp(x0 + 1, 0, m),
                                                          std::clamp(y0, 0, m), std::clamp(y0 + 1, 0, m),
                                                          gx - float(x0), gy - float(y0));
            thumbnail[size_t(ty) * 64 + size_t(tx)] = uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f);
        }
    }
    return true;
}

bool StampLibrary::renameStamp(int32_t index, const std::string& name) {
    if (!validIndex(index) || name.empty()) {
        return false;
    }
    entries[size_t(index)].displayName = name;
    // Saved at once, but the list is not sorted again until the next refreshUsage.
    writeIndex();
    return true;
}

bool StampLibrary::removeStamp(int32_t index) {
    if (!validIndex(index)) {
        return false;
    }
    const StampPreset e = entries[size_t(index)];
    // With an error code, a file that is missing or locked does not throw, and the entry is
    // dropped either way. A stamp file still on disk returns with the next scan.
    std::error_code ec;
    std::filesystem::remove(e.fullPath, ec);
    std::filesystem::remove(mipCachePath(e.fullPath), ec);
    groups.removeItem(e.fileName);
    // Later entries move down by one, so indices past this one change.
    entries.erase(entries.begin() + index);
    writeIndex();
    groups.save(groupFilePath());
    return true;
}

void StampLibrary::groupPackAssets(const std::string& groupName, const std::vector<std::string>& fileNames) {
    if (!loaded || groupName.empty() || fileNames.empty()) {
        return;
    }
    // Works from the entries as they stand; files added to the folder since the last scan are not
    // among these ids.
    groups.reconcile(assetIds());
    const std::string id = groups.groupIdForName(groupName);
    groups.assignToGroup(id, fileNames);
    groups.save(groupFilePath());
}

void StampLibrary::saveGroups() {
    // Before load the folder is not set and the entries are empty, so saving then would write
    // groups that match no library.
    if (!loaded) {
        return;
    }
    groups.reconcile(assetIds());
    groups.save(groupFilePath());
}

} // namespace vesk
