/*
 * Turns the text of a cube file into a 3-D colour table. readCubeLutFile loads the bytes and hands
 * them to parseCubeLut, which walks the lines once: size keywords set two locals, and rows that
 * parse append three floats to one flat list. The sizes are judged after the loop, so a size line
 * may also stand below its rows. The table is written as the last step of a success, and a
 * one-dimensional list is first expanded into a cube.
 */
#include "io/cube_lut.h"

#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace vesk {

namespace {

constexpr int32_t kMaxCubeSize = 256;
// No valid table uses more: collecting stops here, so a long file cannot grow the list
// without bound.
constexpr size_t kMaxCubeValues = size_t(3) * kMaxCubeSize * kMaxCubeSize * kMaxCubeSize;
// 65536 floats hold a table of 27 per axis (3 * 19683 = 59049 values) without regrowing; larger
// tables grow the list as they are read.
constexpr size_t kReservedValues = 65536;

inline bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
inline bool isSpace(char c) {
    return isBlank(c) || c == '\v' || c == '\f' || c == '\r';
}

const char* skipSpace(const char* p, const char* end) {
    while (p < end && isSpace(*p))
        ++p;
    return p;
}

const char* tokenEnd(const char* p, const char* end) {
    while (p < end && !isSpace(*p))
        ++p;
    return p;
}

// The keyword must be given in lower case, since the text is lowered and the keyword is not. The
// whole token has to match: lut_3d_sizes fails on its length.
bool keywordIs(const char* p, const char* end, const char* keyword) {
    const size_t n = std::strlen(keyword);
    if (size_t(end - p) != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = p[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != keyword[i])
            return false;
    }
    return true;
}

// The integer of the token after the keyword; a number too large for an integer reads as
// INT_MAX (so it fails as too large), anything that is not a number as 0.
int32_t readSize(const char* p, const char* end) {
    p = skipSpace(p, end);
    const char* e = tokenEnd(p, end);
    // from_chars takes a minus sign but no plus sign, so a plus is stepped over.
    if (p < e && *p == '+')
        ++p;
    int64_t value = 0;
    const auto [next, ec] = std::from_chars(p, e, value);
    if (ec == std::errc::result_out_of_range)
        return *p == '-' ? INT_MIN : INT_MAX;
    if (ec != std::errc() || next == p)
        return 0;
    // A value such as 3000000000 fits 64 bits and raises no range error; without the clamp the
    // cast would wrap it to a negative size.
    return int32_t(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// Three finite floats at the start of the line; further numbers are ignored.
bool readRow(const char* p, const char* end, float out[3]) {
    for (int k = 0; k < 3; ++k) {
        p = skipSpace(p, end);
        if (p < end && *p == '+')
            ++p;
        float v = 0.0f;
        const auto [next, ec] = std::from_chars(p, end, v);
        // from_chars reads inf and nan as numbers, so isfinite has to refuse them.
        if (ec != std::errc() || next == p || !std::isfinite(v))
            return false;
        // A number must end at white space or at the end of the line: 0.5abc and 0.1,0.2,0.3 both
        // fail here.
        if (next < end && !isSpace(*next))
            return false;
        out[k] = v;
        p = next;
    }
    return true;
}

} // namespace

bool parseCubeLut(const QByteArray& text, Lut3D& lut, QString& error) {
    int32_t size3 = 0;
    int32_t size1 = 0;
    std::vector<float> values;
    values.reserve(kReservedValues);
    const char* p = text.constData();
    const char* const end = p + text.size();
    while (p < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!lineEnd)
            lineEnd = end;
        const char* next = lineEnd < end ? lineEnd + 1 : end;
        const char* e = lineEnd;
        if (e > p && e[-1] == '\r')
            --e;
        const char* s = p;
        p = next;
        while (s < e && isBlank(*s))
            ++s;
        if (s == e || *s == '#')
            continue;
        const char* kwEnd = tokenEnd(s, e);
        if (keywordIs(s, kwEnd, "title") || keywordIs(s, kwEnd, "domain_min") ||
            keywordIs(s, kwEnd, "domain_max") || keywordIs(s, kwEnd, "lut_3d_input_range") ||
            keywordIs(s, kwEnd, "lut_1d_input_range"))
            continue;
        if (keywordIs(s, kwEnd, "lut_3d_size")) {
            size3 = readSize(kwEnd, e);
            continue;
        }
        if (keywordIs(s, kwEnd, "lut_1d_size")) {
            size1 = readSize(kwEnd, e);
            continue;
        }
        float row[3];
        // The cap is a multiple of three and the list grows by three, so a count below it leaves
        // room for a whole row. Unknown keywords also end here and are dropped, as their first
        // token is not a number.
        if (values.size() < kMaxCubeValues && readRow(s, e, row))
            values.insert(values.end(), row, row + 3);
    }

    // Comes before the cubes computed below, which bounds them: 256 per axis is 50331648 floats,
    // or 192 MiB.
    if (size3 > kMaxCubeSize || size1 > kMaxCubeSize) {
        error = QStringLiteral("cube: LUT size is larger than %1 per axis").arg(kMaxCubeSize);
        return false;
    }
    if (size3 >= 2) {
        const size_t n = size_t(size3);
        const size_t need = 3 * n * n * n;
        if (values.size() < need) {
            error = QStringLiteral("cube: fewer data rows than LUT_3D_SIZE needs");
            return false;
        }
        // Surplus rows are cut off, so data holds exactly three floats for each table entry.
        values.resize(need);
        values.shrink_to_fit();
        lut.size = size3;
        lut.data = std::move(values);
        return true;
    }
    if (size1 < 2) {
        error = QStringLiteral("cube: no LUT_3D_SIZE or LUT_1D_SIZE line found");
        return false;
    }
    const size_t n = size_t(size1);
    if (values.size() < 3 * n) {
        error = QStringLiteral("cube: fewer data rows than LUT_1D_SIZE needs");
        return false;
    }
    // Red runs fastest, then green, then blue, and each channel is looked up by its own index.
    // With n = 2 the second entry (r 1, g 0, b 0) takes values[3], values[1] and values[2].
    std::vector<float> data(3 * n * n * n);
    size_t at = 0;
    for (size_t b = 0; b < n; ++b)
        for (size_t g = 0; g < n; ++g)
            for (size_t r = 0; r < n; ++r) {
                data[at++] = values[3 * r];
                data[at++] = values[3 * g + 1];
                data[at++] = values[3 * b + 2];
            }
    lut.size = size1;
    lut.data = std::move(data);
    return true;
}

std::shared_ptr<const Lut3D> readCubeLutFile(const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Could not open that file.");
        return nullptr;
    }
    if (file.size() > kMaxCubeFileBytes) {
        error = QStringLiteral("cube: file is larger than %1 MiB").arg(kMaxCubeFileBytes >> 20);
        return nullptr;
    }
    const QByteArray text = file.readAll();
    // A read that fails midway returns fewer bytes than the file has; this reports it as a file
    // error instead of parsing a cut-off table.
    if (text.size() != file.size()) {
        error = QStringLiteral("Could not open that file.");
        return nullptr;
    }
    auto lut = std::make_shared<Lut3D>();
    if (!parseCubeLut(text, *lut, error))
        return nullptr;
    lut->name = QFileInfo(path).fileName().toStdString();
    return lut;
}

} // namespace vesk
