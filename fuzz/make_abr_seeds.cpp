// Writes the seed corpus of fuzz_abr_reader (fuzz/seeds/fuzz_abr_reader) with the tests' set
// writer: small sets of every layout, so that a seeded run starts deep inside the reader.
// Usage: make_abr_seeds <folder>.
#include "../tests/library/abr_test_writer.h"

#include <QDir>

#include <cstdio>

using namespace abrtest;

namespace {

// Fills w * h one-byte samples with a repeating ramp instead of a flat value: sample i is i * 29
// mod 256, so tip(3, 3) runs 0, 29, 58 up to 232, and a larger tip wraps at i = 9 (261 becomes 5).
// Neither side may be negative, as both are cast to size_t.
Bytes tip(int w, int h) {
    Bytes b(size_t(w) * size_t(h));
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = uint8_t(i * 29 % 256);
    return b;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_abr_seeds <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // A failed write is reported on stderr and the sets after it are still tried.
    const auto save = [&](const char* name, const Bytes& bytes) {
        if (!writeFile(folder.filePath(QString::fromLatin1(name)), bytes))
            std::fprintf(stderr, "could not write %s\n", name);
    };
    // The 3 in the header matches the three records that follow, so adding a record means raising
    // it too. Each tip must have the sides its record states, here 7 x 5.
    save("v1.abr",
         cat({oldHeader(1, 3), oldComputed(25, 30, 90, -20, 60), oldSampled(1, 25, 7, 5, 8, tip(7, 5), false),
              oldSampled(1, 30, 7, 5, 8, tip(7, 5), true)}));
    // The 16-bit tip needs 4 * 3 = 12 values. The names leave ASCII on purpose: the second lies
    // beyond the 16-bit range and takes two UTF-16 units.
    save("v2.abr", cat({oldHeader(2, 2),
                        oldSampled(2, 25, 4, 3, 16, wide(std::vector<uint16_t>(12, 30000)), true, u"Nom é"),
                        oldSampled(2, 25, 3, 3, 8, tip(3, 3), false, u"\U0001F58B")}));
    // One plane per channel: the RGB pattern carries three 3 x 2 planes, the other two a single
    // one. The id "rgb" is the one the first brush's texture names below.
    const Bytes patt = cat({pattern("grey", u"Grey", 1, 4, 4, {tip(4, 4)}, true),
                            pattern("rgb", u"RGB", 3, 3, 2, {tip(3, 2), tip(3, 2), tip(3, 2)}, false),
                            pattern("idx", u"Idx", 2, 2, 2, {tip(2, 2)}, true)});
    const Bytes dyn = object("brVr", {longItem("bVTy", 2), doub("jitter", 30), doub("Mnm ", 10)});
    // The links here go by id: sampledData "a" and "b" must match the ids in samp, and the
    // texture's Idnt a pattern in patt. Short keys such as "Nm  " keep their trailing spaces,
    // since they are four-character codes.
    const Bytes desc = descData(brushList({
        object("b", {text("Nm  ", u"Stamp"),
                     objItem("Brsh", object("sampledBrush", {doub("Dmtr", 40), text("sampledData", u"a")})),
                     doub("useTipDynamics", 1), objItem("szVr", dyn), doub("usePaintDynamics", 1),
                     objItem("opVr", dyn), doub("useTexture", 1),
                     objItem("Txtr", object("Ptrn", {text("Idnt", u"rgb")})), doub("useScatter", 1),
                     doub("Cnt ", 3), objItem("scatterDynamics", object("x", {doub("jitter", 50)})),
                     objItem("toolOptions",
                             object("MixB", {objItem("FrgC", object("RGBC", {doub("Rd  ", 9), doub("Grn ", 8),
                                                                             doub("Bl  ", 7)}))})),
                     objItem("dualBrush",
                             object("d", {doub("useDualBrush", 1),
                                          objItem("Brsh", object("s", {text("sampledData", u"b")}))}))}),
        object("b", {text("Nm  ", u"Round"),
                     objItem("Brsh", object("computedBrush", {untf("Dmtr", "#Pxl", 12), doub("Hrdn", 50)})),
                     list("mix ", {element("Objc", object("x", {})), element("long", Bytes(4, 1))}),
                     enumItem("e", "BlnM", "Mltp")}),
        object("b", {text("Nm  ", u"Bristle"),
                     objItem("Brsh", object("dBrush", {doub("Dmtr", 20), doub("physics", 1)}))}),
    }));
    const std::vector<Bytes> samp{sampBrush(2, "a", 5, 4, 8, tip(5, 4), true),
                                  sampBrush(2, "b", 3, 3, 16, wide({1, 2, 3, 4, 5, 6, 7, 8, 9}), false)};
    save("v6.abr",
         cat({header(6, 2), block("samp", sampData(samp)), block("patt", patt), block("desc", desc)}));
    // The second header number and the first argument of sampBrush go together in each of these
    // newer sets: 2 with 2, 1 with 1, 3 with 3. This brush has no name and its set no patterns.
    save("v6_1.abr",
         cat({header(6, 1), block("samp", sampData({sampBrush(1, "a", 4, 4, 8, tip(4, 4), false)})),
              block("desc", descData(brushList({object(
                                         "b", {objItem("Brsh", object("x", {text("sampledData", u"a")}))})}),
                                     false))}));
    // No descriptor block at all, so the reader meets a tip that nothing describes.
    save("v10_3.abr",
         cat({header(10, 3), block("samp", sampData({sampBrush(3, "z", 2, 2, 8, tip(2, 2), true)}))}));
    return 0;
}
