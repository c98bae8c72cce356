// The stored ZIP container and its digests, against published values and outside zip tools.
#include "library/pack_zip.h"
#include "pack_test_util.h"

#include <QDir>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace vesk;
using namespace packtest;

namespace {

using EntryMap = std::map<std::string, std::vector<uint8_t>>;

// The length comes from strlen, so the closing NUL is left out and text holding a NUL of its own
// would be cut there.
std::vector<uint8_t> str(const char* s) {
    return {s, s + std::strlen(s)};
}

// Searches PATH, and the result is an empty string when the program isn't installed. Python and
// the shell are called by fixed paths instead.
QString tool(const char* name) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    return path;
}

// Overwrites bytes in place, low byte first as ZIP stores them, and never grows the array, so the
// caller keeps at + 2 within its size. The non-const data() detaches a shared QByteArray, which is
// why patching a copy of an archive leaves the original whole.
void putU16(QByteArray& b, int at, uint16_t v) {
    qToLittleEndian(v, b.data() + at);
}
void putU32(QByteArray& b, int at, uint32_t v) {
    qToLittleEndian(v, b.data() + at);
}
// ZIP fields fall on any byte offset, so the value is read through qFromLittleEndian, not through
// a cast pointer that would need alignment.
uint32_t getU32(const QByteArray& b, int at) {
    return qFromLittleEndian<uint32_t>(b.constData() + at);
}

} // namespace

// Qt Test runs the private slots in order of declaration, and a slot ending in _data fills the
// table for the slot of the same name. The tests share only the temporary folder, so each writes
// under a file name of its own there. Helpers stay outside the slots section, otherwise they would
// be run as tests.
class TestPackZip : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    QString path(const QString& name) const { return dir_.filePath(name); }

    // Two entries, "a.txt" = "hello" and "b.txt" = "world!", written by our writer.
    QByteArray twoEntryArchive() {
        // Layout that the offset constants rely on: a local header is 30 bytes plus the name, so
        // the first entry takes 30 + 5 + 5 = 40 and the second 30 + 5 + 6 = 41, which puts the
        // directory at 81. A directory record is 46 + 5 = 51 bytes, so the end record starts at
        // 183 and the file is 205 bytes long. Changing a name or content here moves them all.
        ZipWriter w;
        const auto a = str("hello");
        const auto b = str("world!");
        w.addStoredEntry("a.txt", a.data(), a.size());
        w.addStoredEntry("b.txt", b.data(), b.size());
        const QString p = path("two.zip");
        // Failure is reported as an empty array, because QVERIFY leaves with a bare return and
        // can't be used in a function that returns a value.
        if (!w.finish(p))
            return {};
        return readAll(p);
    }
    // Offsets in twoEntryArchive.
    static constexpr int kLocalA = 0, kLocalB = 40, kCentralA = 81, kCentralB = 81 + 51;

private slots:
    // When this check fails Qt Test skips the remaining tests, so none of them runs without a
    // folder to write in.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void publishedDigests() {
        const auto check = str("123456789");
        QCOMPARE(crc32(check.data(), check.size()), 0xcbf43926u);
        QCOMPARE(crc32(nullptr, 0), 0u);
        QCOMPARE(sha256Hex(str("abc")),
                 std::string("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        // This message is 56 bytes, the shortest length whose padding no longer fits the same
        // 64-byte block.
        QCOMPARE(sha256Hex(str("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
                 std::string("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"));
        // A million bytes is exactly 15625 blocks of 64, so the padding gets a block of its own.
        QCOMPARE(sha256Hex(std::vector<uint8_t>(1000000, 'a')),
                 std::string("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"));
        QCOMPARE(sha256Hex({}),
                 std::string("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    }

    // Random lengths 0..1000 (every padding boundary among them) against python's zlib and hashlib.
    void digestsAgainstPython() {
        // A fixed seed gives the same samples on each run, so a mismatch can be reproduced.
        QRandomGenerator rng(64);
        // SHA-256 appends one marker byte and an 8-byte length. 55 + 9 = 64 still fills one block
        // while 56 spills into a second, and 119 and 120 repeat that step one block later.
        QList<int> lengths = {0, 1, 55, 56, 63, 64, 65, 119, 120, 1000};
        for (int i = 0; i < 40; ++i)
            lengths.append(int(rng.bounded(1001)));
        QByteArray input;
        std::vector<std::vector<uint8_t>> samples;
        for (int n : lengths) {
            std::vector<uint8_t> s(static_cast<size_t>(n));
            for (auto& c : s)
                c = uint8_t(rng.bounded(256));
            // One hex line per sample. The zero-length sample becomes a blank line, which the
            // script must keep: its [:-1] drops only the piece after the final newline.
            input += QByteArray(reinterpret_cast<const char*>(s.data()), n).toHex() + "\n";
            samples.push_back(std::move(s));
        }
        const QString script =
            "import sys,zlib,hashlib\n"
            "for l in sys.stdin.read().split('\\n')[:-1]:\n"
            "  b=bytes.fromhex(l); print('%08x %s'%(zlib.crc32(b),hashlib.sha256(b).hexdigest()))\n";
        QByteArray out;
        QCOMPARE(run("/usr/bin/python3", {"-c", script}, &out, {}, input), 0);
        const QList<QByteArray> lines = out.split('\n');
        // The output ends in a newline, so split normally gives one piece more than there are
        // samples. The check also keeps the indexing below in range.
        QVERIFY(lines.size() >= int(samples.size()));
        for (size_t i = 0; i < samples.size(); ++i) {
            const auto& s = samples[i];
            // Padding to eight digits matches the script's %08x; a CRC with leading zeros would
            // otherwise come out shorter and differ.
            const QByteArray mine = QByteArray::number(crc32(s.data(), s.size()), 16).rightJustified(8, '0') +
                                    " " + sha256Hex(s).c_str();
            QCOMPARE(mine, lines[int(i)]);
        }
    }

    // Our archives through unzip, python's zipfile and bsdtar, and back through both readers.
    void writerThroughOutsideReaders() {
        EntryMap written;
        written["empty.txt"] = {};
        // 70000 bytes is more than a 16-bit count can hold, so a size or offset cut to 16 bits
        // would show.
        written["blobs/0123.png"] = std::vector<uint8_t>(70000);
        for (size_t i = 0; i < written["blobs/0123.png"].size(); ++i)
            written["blobs/0123.png"][i] = uint8_t(i * 7 + 3);
        written["manifest.json"] = str("{\"format\": \"vesk-pack\"}");
        ZipWriter w;
        for (const auto& [name, bytes] : written)
            QVERIFY(w.addStoredEntry(name, bytes.data(), bytes.size()));
        const QString p = path("ours.zip");
        QVERIFY(w.finish(p));

        QCOMPARE(run(tool("unzip"), {"-t", p}), 0);
        QCOMPARE(run("/usr/bin/python3", {"-m", "zipfile", "-t", p}), 0);
        QByteArray listing;
        QCOMPARE(run(tool("bsdtar"), {"-tf", p}, &listing), 0);
        QCOMPARE(listing.count('\n'), 3);
        for (const auto& [name, bytes] : written) {
            QByteArray out;
            QCOMPARE(run(tool("unzip"), {"-p", p, QString::fromStdString(name)}, &out), 0);
            QCOMPARE(bytesOf(out), bytes);
            QCOMPARE(run(tool("bsdtar"), {"-xOf", p, QString::fromStdString(name)}, &out), 0);
            QCOMPARE(bytesOf(out), bytes);
        }

        EntryMap read;
        std::string error;
        QVERIFY2(ZipReader::readAllEntries(bytesOf(readAll(p)), read, error), error.c_str());
        QCOMPARE(read, written);
        for (const auto& [name, bytes] : written) {
            // Starts with leftover bytes on purpose: for the empty entry the comparison passes
            // only if the reader replaces the old content.
            std::vector<uint8_t> one{1, 2, 3};
            QVERIFY2(ZipReader::readFileEntry(p, name, one, error), error.c_str());
            QCOMPARE(one, bytes);
        }
        // The lookup inserts "x" into the map just to have an output vector, so this has to stay
        // after the map was compared with what was written.
        QVERIFY(!ZipReader::readFileEntry(p, "nope", read["x"], error));
        QCOMPARE(error, std::string("entry not found in pack"));
    }

    void outsideArchivesThroughReaders_data() {
        QTest::addColumn<QString>("command");
        // Each runs in a folder holding "a.txt", "sub/b.bin" and "empty", and makes out.zip.
        QTest::newRow("zip -0 -X") << "zip -q -0 -X -r out.zip a.txt sub empty";
        QTest::newRow("zip -0 to a pipe") << "zip -q -0 -r - a.txt sub empty > out.zip";
        QTest::newRow("bsdtar stored")
            << "bsdtar --format zip --options zip:compression=store -cf out.zip a.txt sub empty";
        QTest::newRow("python ZIP_STORED")
            << "/usr/bin/python3 -c \"import zipfile;z=zipfile.ZipFile('out.zip','w',zipfile.ZIP_STORED);"
               "[z.write(n) for n in ('a.txt','sub','sub/b.bin','empty')];z.close()\"";
    }
    void outsideArchivesThroughReaders() {
        QFETCH(QString, command);
        QTemporaryDir work;
        QDir(work.path()).mkdir("sub");
        QByteArray big(300000, 0);
        // The i / 977 term shifts the pattern as it goes. With i * 31 alone the bytes would repeat
        // every 256, and a block read from the wrong multiple of 256 would still compare equal.
        for (int i = 0; i < big.size(); ++i)
            big[i] = char(i * 31 + i / 977);
        QVERIFY(writeAll(work.filePath("a.txt"), "some text\n"));
        QVERIFY(writeAll(work.filePath("sub/b.bin"), big));
        QVERIFY(writeAll(work.filePath("empty"), {}));
        QCOMPARE(run("/bin/sh", {"-c", command}, nullptr, work.path()), 0);
        const QString p = work.filePath("out.zip");
        EntryMap read;
        std::string error;
        QVERIFY2(ZipReader::readAllEntries(bytesOf(readAll(p)), read, error), error.c_str());
        // Three files although the archives may also carry an entry for the folder "sub", which
        // must not appear in the map. The count has to come before the lookups below, since
        // operator[] adds a missing name.
        QCOMPARE(read.size(), size_t(3));
        QCOMPARE(read["a.txt"], str("some text\n"));
        QCOMPARE(read["sub/b.bin"], bytesOf(big));
        QVERIFY(read["empty"].empty());
        std::vector<uint8_t> one;
        QVERIFY2(ZipReader::readFileEntry(p, "sub/b.bin", one, error), error.c_str());
        QCOMPARE(one, bytesOf(big));
    }

    void deflatedArchive() {
        QTemporaryDir work;
        // A long run of one letter shrinks well, so zip really deflates it; data that doesn't
        // shrink would be stored even with -9.
        QVERIFY(writeAll(work.filePath("a.txt"), QByteArray(5000, 'x')));
        QCOMPARE(run(tool("zip"), {"-q", "-9", "out.zip", "a.txt"}, nullptr, work.path()), 0);
        EntryMap read;
        std::string error;
        QVERIFY(!ZipReader::readAllEntries(bytesOf(readAll(work.filePath("out.zip"))), read, error));
        // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
        // rest of the message free.
        QVERIFY(error.rfind("pack entries are compressed - Vesk Paint packs are stored uncompressed", 0) ==
                0);
        std::vector<uint8_t> one;
        QVERIFY(!ZipReader::readFileEntry(work.filePath("out.zip"), "a.txt", one, error));
        QVERIFY(error.rfind("pack entries are compressed", 0) == 0);

        // A folder entry marked deflated is skipped: the rest still reads.
        ZipWriter w;
        const auto a = str("hello");
        w.addStoredEntry("d/", nullptr, 0);
        w.addStoredEntry("a.txt", a.data(), a.size());
        QVERIFY(w.finish(path("folder.zip")));
        QByteArray b = readAll(path("folder.zip"));
        // The end record is the last 22 bytes when there is no comment, and the directory offset
        // sits 16 bytes into it, hence size - 6. The first directory record belongs to "d/", as it
        // was added first, and its method field is at + 10, where 8 means deflate.
        const int central = int(getU32(b, b.size() - 6));
        putU16(b, central + 10, 8);
        read.clear();
        QVERIFY2(ZipReader::readAllEntries(bytesOf(b), read, error), error.c_str());
        QCOMPARE(read.size(), size_t(1));
    }

    // One damage per row in an otherwise whole archive; both readers, the file reader asked for "a.txt".
    void craftedArchives_data() {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("allError");
        QTest::addColumn<QString>("fileError");
        const QByteArray good = twoEntryArchive();
        QVERIFY(!good.isEmpty());
        // Both directory signatures are checked first, so a change in the writer's layout stops
        // the test here and doesn't let the patches below hit the wrong fields.
        QCOMPARE(getU32(good, kCentralA), 0x02014B50u);
        QCOMPARE(getU32(good, kCentralB), 0x02014B50u);
        const int endAt = good.size() - 22;
        const QString dirErr = "corrupt zip directory";

        // An empty error column means that reader must succeed.
        QTest::newRow("whole") << good << ""
                               << "";
        // One byte less than the smallest possible ZIP, a bare 22-byte end record.
        QTest::newRow("21 bytes") << QByteArray(21, 0) << "file too small to be a pack"
                                  << "file too small to be a pack";
        // All counts and sizes are zero, which is a valid archive with no entries: reading
        // everything succeeds, while asking for a name finds nothing.
        QByteArray endOnly(22, 0);
        putU32(endOnly, 0, 0x06054B50);
        QTest::newRow("end record alone") << endOnly << ""
                                          << "entry not found in pack";
        // 65535 is the largest length the 16-bit comment field can state, so the end record lies
        // as far from the end of the file as it may. One more byte, in the next row, puts it out
        // of reach.
        QByteArray comment = good + QByteArray(65535, 'c');
        putU16(comment, endAt + 20, 65535);
        QTest::newRow("comment 65535") << comment << ""
                                       << "";
        QTest::newRow("comment 65536") << good + QByteArray(65536, 'c') << "not a zip file"
                                       << "not a zip file";
        QByteArray b = good;
        // Offset 205 - 30 = 175 leaves 30 bytes, too few for even one 46-byte directory record.
        putU32(b, endAt + 16, uint32_t(good.size() - 30));
        QTest::newRow("directory past end") << b << dirErr << dirErr;
        b = good;
        putU32(b, endAt + 16, 0xFFFFFFFF);
        QTest::newRow("directory offset ffffffff") << b << dirErr << dirErr;
        b = good;
        putU32(b, kCentralA + 42, uint32_t(good.size() - 10));
        QTest::newRow("local header past end") << b << "corrupt zip local header"
                                               << "corrupt zip local header";
        b = good;
        putU32(b, kCentralA + 42, 0xFFFFFFFF);
        QTest::newRow("local offset ffffffff") << b << "corrupt zip local header"
                                               << "corrupt zip local header";
        b = good;
        // Both size fields get the same value, so the row doesn't stop at the unequal-sizes check.
        // Only "b.txt" is damaged, so fetching "a.txt" alone still works.
        putU32(b, kCentralB + 20, uint32_t(good.size()));
        putU32(b, kCentralB + 24, uint32_t(good.size()));
        QTest::newRow("data past end") << b << "truncated zip entry"
                                       << "";
        b = good;
        putU32(b, kCentralA + 20, 0xFFFFFFFF);
        putU32(b, kCentralA + 24, 0xFFFFFFFF);
        // The readers word this one differently, and both texts are fixed here.
        QTest::newRow("sizes ffffffff") << b << "truncated zip entry" << dirErr;
        b = good;
        putU32(b, kCentralA + 24, 4);
        QTest::newRow("unequal sizes") << b << "corrupt zip entry sizes"
                                       << "corrupt zip entry sizes";
        b = good;
        // Skips the 30-byte header and the 5-byte name to the second data byte, turning "hello"
        // into "hEllo" while the recorded CRC stays as it was.
        b[kLocalA + 30 + 5 + 1] = char(b[kLocalA + 30 + 5 + 1] ^ 0x20);
        QTest::newRow("flipped byte") << b << "pack is corrupt (checksum mismatch in 'a.txt')"
                                      << "pack is corrupt (checksum mismatch in 'a.txt')";
        b = good;
        // The second record now points at the first entry's local header, so two names claim the
        // same bytes. Unlike damage to one entry's sizes, this fails the single-entry read too.
        putU32(b, kCentralB + 42, kLocalA);
        QTest::newRow("overlapping entries") << b << dirErr << dirErr;
        b = good;
        b.replace(kCentralB + 46, 5, "a.txt");
        QTest::newRow("duplicate names") << b << dirErr << dirErr;
        b = good;
        b[kCentralB + 10] = 8;
        QTest::newRow("deflated beside stored")
            << b
            << "pack entries are compressed - Vesk Paint packs are stored "
               "uncompressed, please use an original .vpack file"
            << "";
        b = good;
        // The end record now claims three entries where the directory holds two records.
        putU16(b, endAt + 10, 3);
        QTest::newRow("count beyond the directory") << b << dirErr << dirErr;
        // A name that could leave a folder, in the second entry's directory record only.
        const char* names[] = {"../xx", "/x.tx", "a\\b.t", "c:x.t", "a/../"};
        for (const char* n : names) {
            b = good;
            b.replace(kCentralB + 46, 5, QByteArray(n, 5));
            QTest::newRow(n) << b << dirErr << dirErr;
        }
        b = good;
        b[kCentralB + 47] = 0;
        QTest::newRow("a NUL in a name") << b << dirErr << dirErr;
    }
    void craftedArchives() {
        QFETCH(QByteArray, archive);
        QFETCH(QString, allError);
        QFETCH(QString, fileError);
        EntryMap read;
        std::string error;
        const bool ok = ZipReader::readAllEntries(bytesOf(archive), read, error);
        // The message counts only on failure; success is turned into an empty string to match the
        // table.
        QCOMPARE(QString::fromStdString(ok ? std::string() : error), allError);
        const QString p = path("crafted.zip");
        QVERIFY(writeAll(p, archive));
        std::vector<uint8_t> one;
        // Cleared so that a message from the first reader can't be taken for one from the second.
        error.clear();
        const bool fileOk = ZipReader::readFileEntry(p, "a.txt", one, error);
        QCOMPARE(QString::fromStdString(fileOk ? std::string() : error), fileError);
        if (fileOk)
            QCOMPARE(one, str("hello"));
    }

    void missingFile() {
        std::vector<uint8_t> one;
        std::string error;
        QVERIFY(!ZipReader::readFileEntry(path("none.zip"), "a", one, error));
        QCOMPARE(error, std::string("couldn't open pack"));
    }

    void writerLimits() {
        ZipWriter w;
        // Repeating one name is fine here: the writer accepts duplicates, and it is the readers
        // that refuse them.
        for (size_t i = 0; i < ZipWriter::kMaxEntries; ++i)
            QVERIFY(w.addStoredEntry("e", nullptr, 0));
        QVERIFY(!w.addStoredEntry("e", nullptr, 0));
        QVERIFY(!w.errorString().isEmpty());
        // The refused entry spoils the whole writer: finish must fail as well and leave no file,
        // not write the entries accepted so far.
        QVERIFY(!w.finish(path("limit.zip")));
        QVERIFY(!QFile::exists(path("limit.zip")));
    }

    // A write cut off halfway by a file-size limit leaves the older archive byte for byte.
    void failedWriteKeepsOldFile() {
        const QString p = path("keep.zip");
        const QByteArray older = twoEntryArchive();
        QVERIFY(writeAll(p, older));
        ZipWriter w;
        const std::vector<uint8_t> big(256 * 1024, 7);
        QVERIFY(w.addStoredEntry("big", big.data(), big.size()));
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // Going over the limit raises SIGXFSZ, which by default kills the process. Ignored, it
        // lets the write fail with an error that finish can report.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old;
        // Only the soft limit is lowered, since an unprivileged process can't raise a hard limit
        // again. 64 KiB lets the 256 KiB entry start but not finish.
        limited.rlim_cur = rlim_t(64 * 1024);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const bool wrote = w.finish(p);
        // Limit and signal handler are restored before any check, because a failing QVERIFY
        // returns at once and would leave the rest of the process under the limit.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        QVERIFY(!wrote);
        QCOMPARE(readAll(p), older);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc output is included after it
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPackZip)
#include "test_pack_zip.moc"
