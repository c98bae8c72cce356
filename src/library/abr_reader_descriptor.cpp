// The "desc" block of sectioned sets: the descriptor tree, its text dump and what one brush
// entry says.
#include "library/abr_numbers.h"
#include "library/abr_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vesk {

namespace {

// The top descriptor is read at depth 0, so depth 12 is still accepted and depth 13 fails the
// reader.
constexpr int kMaxDepth = 12;
// Bounds the item count of an object and the element count of a list, each tested before its loop
// starts.
constexpr uint32_t kMaxItems = 0x10000;

// The type is four raw bytes with no terminator, hence memcmp and not a string compare; name must
// hold at least four characters.
bool isType(const char type[4], const char* name) {
    return std::memcmp(type, name, 4) == 0;
}

bool isObjectType(const char type[4]) {
    return isType(type, "Objc") || isType(type, "GlbO");
}

// The format must take exactly one double. Text longer than 63 characters is cut by snprintf, not
// overrun.
std::string printed(const char* format, double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, v);
    return buffer;
}

// Null means the key is absent, while a key stored with an empty text gives a pointer to that
// empty string. The pointer leads into the object's own map, so it lasts no longer than the entry.
const std::string* findString(const AbrDescriptor& object, const std::string& key) {
    const auto it = object.strings.find(key);
    return it == object.strings.end() ? nullptr : &it->second;
}

bool nonZero(const AbrDescriptor& object, const std::string& key) {
    return abrdesc::isTrue(object, key);
}

// "Cnt ": rounded, below 2 giving 1; a value that is not finite leaves the count as it is.
void readCount(const AbrDescriptor& object, int32_t& count) {
    double v = 0.0;
    int32_t n = 0;
    // 2.6 gives 3, while 0 and -5 both give 1.
    if (abrdesc::findNumber(object, "Cnt ", v) && abrnum::rounded(v, n))
        count = n < 2 ? 1 : n;
}

// A jitter / 100 within 0..hi; NaN leaves the value as it is.
void readScaledJitter(const AbrDescriptor& object, double hi, double& value) {
    bool has = false;
    double v = 0.0;
    abrdesc::readJitter(object, has, v);
    // NaN has to be caught before the clamp, which would pass it through. A jitter of 250 becomes
    // 2.5 when hi is 10 and 1.0 when hi is 1.
    if (has && !std::isnan(v))
        value = std::clamp(v / 100.0, 0.0, hi);
}

} // namespace

// Parses the whole block into a tree first, then picks the list that holds the brushes and turns
// its elements into brushes in list order. A file without the block, or a tree without a fitting
// list, gives an empty result.
std::vector<AbrDescriptorBrush> AbrReader::readDescriptorSection(const uint8_t* file, uint64_t size) {
    uint64_t offset = 0;
    uint64_t length = 0;
    if (!findBlock(file, size, "desc", offset, length))
        return {};
    // A block that claims to run past the file is cut at the file's end.
    const uint64_t end = std::min(offset + length, size);
    BeReader in(file, end);
    in.seek(offset);
    // A leading 32-bit 16 is stepped over. Any other value already belongs to the descriptor, so
    // the reader goes back to the start of the block.
    if (end - offset >= 4 && in.readU32() != 16)
        in.seek(offset);
    AbrDescriptor root;
    // The reader's state is not tested afterwards: what was read before a failure stays in root
    // and still yields brushes.
    readDescriptor(in, root, 0);

    const std::vector<AbrDescriptor>* list = nullptr;
    const auto brsh = root.lists.find("Brsh");
    if (brsh != root.lists.end()) {
        list = &brsh->second;
    } else {
        // Without a "Brsh" list at the top, the first non-empty list whose front element has a "Nm
        // " string or a "Brsh" object is taken. The later elements of that list are not examined.
        for (const auto& [key, elements] : root.lists) {
            if (!elements.empty() &&
                (elements.front().strings.count("Nm  ") || elements.front().objects.count("Brsh"))) {
                list = &elements;
                break;
            }
        }
    }
    std::vector<AbrDescriptorBrush> out;
    if (!list)
        return out;
    out.reserve(list->size());
    for (const AbrDescriptor& entry : *list)
        out.push_back(brushFromDescriptor(entry));
    return out;
}

// Reads a name that is dropped, the class id and a count, then that many items of key, four-byte
// type and payload. It reports trouble through the reader's state, and items stored before the
// failure remain in the object.
void AbrReader::readDescriptor(BeReader& in, AbrDescriptor& object, int depth) {
    if (depth > kMaxDepth) {
        in.fail();
        return;
    }
    (void)in.readUnicodeString();
    object.classId = in.readKey();
    const uint32_t count = in.readU32();
    if (count > kMaxItems) {
        in.fail();
        return;
    }
    // The ok() test ends the loop at the first failed read, so a count larger than the data costs
    // no further rounds.
    for (uint32_t i = 0; i < count && in.ok(); ++i) {
        const std::string key = in.readKey();
        char type[4];
        in.readKey(type);
        if (!readDescriptorItem(in, type, key, object, depth))
            break;
    }
}

// Reads one payload and files it under key in the map that suits its type; a key that comes twice
// in the same map keeps the later value. False tells the caller to stop, because the position of
// the next item is no longer known.
bool AbrReader::readDescriptorItem(BeReader& in, const char type[4], const std::string& key,
                                   AbrDescriptor& object, int depth) {
    const int inner = depth + 1;
    if (isObjectType(type)) {
        AbrDescriptor child;
        readDescriptor(in, child, inner);
        // The child is stored even when its read failed part way, so its leading items are kept.
        object.objects[key] = std::move(child);
    } else if (isType(type, "VlLs")) {
        // Lists nest without an object between them, so they count towards the depth limit
        // too: otherwise eight bytes a level would recurse as deep as the file is long.
        if (inner > kMaxDepth) {
            in.fail();
            return false;
        }
        const uint32_t count = in.readU32();
        if (count > kMaxItems) {
            in.fail();
            return false;
        }
        // Only object elements are kept. Plain elements are parsed just to move past them, so a
        // list of three "long" values is stored as an empty list.
        std::vector<AbrDescriptor> kept;
        for (uint32_t i = 0; i < count && in.ok(); ++i) {
            char elementType[4];
            in.readKey(elementType);
            if (isObjectType(elementType)) {
                AbrDescriptor element;
                readDescriptor(in, element, inner);
                kept.push_back(std::move(element));
            } else {
                // The scratch object takes the value under a dummy key and is thrown away. A
                // failure here returns before the list is stored, whereas a failure inside an
                // object element ends the loop and the list is stored with that last element
                // incomplete.
                AbrDescriptor scratch;
                if (!readDescriptorItem(in, elementType, "_", scratch, inner))
                    return false;
            }
        }
        object.lists[key] = std::move(kept);
    } else if (isType(type, "doub")) {
        const double v = in.readDouble();
        if (in.ok())
            object.numbers[key] = v;
    } else if (isType(type, "UntF")) {
        // The four bytes before the double are not kept, so later lookups can't tell this value
        // from a plain "doub".
        in.skip(4);
        const double v = in.readDouble();
        if (in.ok())
            object.numbers[key] = v;
    } else if (isType(type, "long")) {
        // The cast brings back the sign: 0xFFFFFFFF is stored as -1.
        const int32_t v = int32_t(in.readU32());
        if (in.ok())
            object.numbers[key] = double(v);
    } else if (isType(type, "bool")) {
        const uint8_t v = in.readU8();
        if (in.ok())
            object.numbers[key] = v != 0 ? 1.0 : 0.0;
    } else if (isType(type, "TEXT")) {
        object.strings[key] = in.readUnicodeString();
    } else if (isType(type, "enum")) {
        (void)in.readKey();
        // The first key is dropped and the second stored as a string, so findString finds an enum
        // value the same way as a text.
        object.strings[key] = in.readKey();
    } else if (isType(type, "type") || isType(type, "GlbC")) {
        (void)in.readUnicodeString();
        (void)in.readKey();
    } else if (isType(type, "alis") || isType(type, "tdta")) {
        in.skip(in.readU32());
    } else {
        // Only the key and type have been read, and neither tells how long an unknown payload is,
        // so the items after it can't be reached.
        in.fail();
        return false;
    }
    return in.ok();
}

// Copies the entry's values out as doubles with flags for presence; tieDescriptor converts them to
// the brush's own types later. The groups for tip, paint, colour, texture and scatter are read
// only when their "use" switch is true and otherwise stay at their defaults.
AbrDescriptorBrush AbrReader::brushFromDescriptor(const AbrDescriptor& e) {
    using namespace abrdesc;
    AbrDescriptorBrush b;
    if (const std::string* name = findString(e, "Nm  "))
        b.name = *name;

    if (const AbrDescriptor* t = findObject(e, "Brsh")) {
        readNumberFlag(*t, "Dmtr", b.hasDiameter, b.diameter);
        readNumberFlag(*t, "Spcn", b.hasSpacing, b.spacing);
        readNumberFlag(*t, "Angl", b.hasAngle, b.angle);
        readNumberFlag(*t, "Hrdn", b.hasHardness, b.hardness);
        readNumberFlag(*t, "Rndn", b.hasRoundness, b.roundness);
        b.flipX = nonZero(*t, "flipX");
        b.flipY = nonZero(*t, "flipY");
        b.tipClass = t->classId;
        // The key's presence is what counts: a "physics" value of 0 sets this too.
        b.physics = t->numbers.count("physics") != 0;
        // Builds one line of the tip's numbers for tieDescriptor to pass on: Dmtr 30 and Spcn 25
        // become "Dmtr=30;Spcn=25".
        for (const auto& [key, value] : t->numbers) {
            if (!b.tipParameters.empty())
                b.tipParameters += ";";
            b.tipParameters += key + "=" + printed("%.6g", value);
        }
        if (const std::string* id = findString(*t, "sampledData"))
            b.sampledData = *id;
    }
    readNumberFlag(e, "minimumDiameter", b.hasMinimumDiameter, b.minimumDiameter);
    readNumberFlag(e, "minimumRoundness", b.hasMinimumRoundness, b.minimumRoundness);

    if (isTrue(e, "useTipDynamics")) {
        if (const AbrDescriptor* a = findObject(e, "angleDynamics")) {
            // Maps the stored control numbers 3, 6 and 5 to 1, 2 and 3; any other number leaves
            // the default.
            switch (controlType(*a)) {
            case 3:
                b.angleControl = 1;
                break;
            case 6:
                b.angleControl = 2;
                break;
            case 5:
                b.angleControl = 3;
                break;
            default:
                break;
            }
            readJitter(*a, b.hasAngleJitter, b.angleJitter);
        }
        if (const AbrDescriptor* s = findObject(e, "szVr")) {
            b.sizePressure = controlType(*s) == 2;
            readJitter(*s, b.hasSizeJitter, b.sizeJitter);
        }
        if (const AbrDescriptor* r = findObject(e, "roundnessDynamics"))
            readJitter(*r, b.hasRoundnessJitter, b.roundnessJitter);
    }
    if (isTrue(e, "usePaintDynamics")) {
        if (const AbrDescriptor* o = findObject(e, "opVr")) {
            b.opacityPressure = controlType(*o) == 2;
            readMinimum(*o, b.hasOpacityMinimum, b.opacityMinimum);
            readJitter(*o, b.hasOpacityJitter, b.opacityJitter);
        }
        if (const AbrDescriptor* f = findObject(e, "prVr")) {
            b.flowPressure = controlType(*f) == 2;
            readMinimum(*f, b.hasFlowMinimum, b.flowMinimum);
            readJitter(*f, b.hasFlowJitter, b.flowJitter);
        }
    }
    if (isTrue(e, "useColorDynamics")) {
        // The key padded to four characters has priority; the bare "H" is tried only when the
        // padded one is absent.
        if (e.numbers.count("H   "))
            readNumberFlag(e, "H   ", b.hasHueJitter, b.hueJitter);
        else
            readNumberFlag(e, "H", b.hasHueJitter, b.hueJitter);
        readNumberFlag(e, "Strt", b.hasSaturationJitter, b.saturationJitter);
        readNumberFlag(e, "Brgh", b.hasBrightnessJitter, b.brightnessJitter);
        readNumberFlag(e, "purity", b.hasPurity, b.purity);
        if (const AbrDescriptor* c = findObject(e, "clVr"))
            readJitter(*c, b.hasFgBgJitter, b.fgBgJitter);
        b.colourPerTip = isTrue(e, "colorDynamicsPerTip");
    }
    if (isTrue(e, "useTexture")) {
        b.textured = true;
        readNumber(e, "textureScale", b.textureScale);
        readNumber(e, "textureDepth", b.textureDepth);
        readNumber(e, "minimumDepth", b.textureMinimumDepth);
        readNumber(e, "textureBrightness", b.textureBrightness);
        readNumber(e, "textureContrast", b.textureContrast);
        b.textureInvert = nonZero(e, "InvT");
        b.textureEachTip = nonZero(e, "TxtC");
        if (const std::string* mode = findString(e, "textureBlendMode"))
            b.textureBlendKey = *mode;
        if (const AbrDescriptor* d = findObject(e, "textureDepthDynamics"))
            readJitter(*d, b.hasTextureDepthJitter, b.textureDepthJitter);
        if (const AbrDescriptor* p = findObject(e, "Txtr")) {
            if (const std::string* id = findString(*p, "Idnt"))
                b.patternId = *id;
            if (const std::string* name = findString(*p, "Nm  "))
                b.patternName = *name;
        }
    }
    if (isTrue(e, "useScatter")) {
        b.scatterOn = true;
        readCount(e, b.count);
        b.scatterBothAxes = nonZero(e, "bothAxes");
        if (const AbrDescriptor* c = findObject(e, "countDynamics"))
            readJitter(*c, b.hasCountJitter, b.countJitter);
        if (const AbrDescriptor* s = findObject(e, "scatterDynamics"))
            readScaledJitter(*s, 10.0, b.scatter);
    }
    if (const AbrDescriptor* o = findObject(e, "toolOptions")) {
        b.mixer = o->classId == "MixB";
        if (const AbrDescriptor* fg = findObject(*o, "FrgC"))
            b.hasForeground = readRgb(*fg, b.foreground[0], b.foreground[1], b.foreground[2]);
        if (const AbrDescriptor* bg = findObject(*o, "BckC"))
            b.hasBackground = readRgb(*bg, b.background[0], b.background[1], b.background[2]);
    }
    // These three, like the two minimums above, depend on no "use" switch.
    b.wetEdges = nonZero(e, "Wtdg");
    b.noise = nonZero(e, "Nose");
    b.buildUp = nonZero(e, "Rpt ");

    if (const AbrDescriptor* d = findObject(e, "dualBrush")) {
        const AbrDescriptor* tip = findObject(*d, "Brsh");
        // When the dual brush has no "Brsh" object of its own, the tip values are looked up
        // directly in "dualBrush". The switch, count and axes come from "dualBrush" in either
        // case.
        const AbrDescriptor& t = tip ? *tip : *d;
        b.dualOn = nonZero(*d, "useDualBrush");
        // An empty id counts as no bitmap, so dualSampled is set only together with an id that can
        // be looked up.
        if (const std::string* id = findString(t, "sampledData"); id && !id->empty()) {
            b.dualSampledId = *id;
            b.dualSampled = true;
        }
        readNumber(t, "Dmtr", b.dualDiameter);
        readNumber(t, "Hrdn", b.dualHardness);
        readNumber(t, "Spcn", b.dualSpacing);
        readCount(*d, b.dualCount);
        b.dualBothAxes = nonZero(*d, "bothAxes");
        // Without a "scatterDynamics" object the jitter is looked for in "dualBrush" itself. The
        // result is held to 0..1 here, against 0..10 for the main scatter.
        if (const AbrDescriptor* s = findObject(*d, "scatterDynamics"))
            readScaledJitter(*s, 1.0, b.dualScatter);
        else
            readScaledJitter(*d, 1.0, b.dualScatter);
        // The first key with a non-empty text wins, so an empty "BlnM" doesn't hide a filled "Md
        // ".
        for (const char* key : {"BlnM", "Md  ", "Mode", "mode"}) {
            const std::string* mode = findString(*d, key);
            if (mode && !mode->empty()) {
                b.dualBlendKey = *mode;
                break;
            }
        }
    }

    // The dump shows numbers, strings and child objects. Lists are left out, here and in describe.
    for (const auto& [key, value] : e.numbers)
        b.debugText += key + " = " + printed("%.4g", value) + "\n";
    for (const auto& [key, value] : e.strings)
        b.debugText += key + " = \"" + value + "\"\n";
    for (const auto& [key, child] : e.objects) {
        b.debugText += key + ":\n";
        describe(child, "  ", b.debugText, 0);
    }
    return b;
}

void AbrReader::describe(const AbrDescriptor& object, const std::string& prefix, std::string& out,
                         int depth) {
    // Depths 0 to 4 are printed. Below that the parent still writes the child's key line, but
    // nothing follows it.
    if (depth > 4)
        return;
    if (!object.classId.empty())
        out += prefix + "<cls " + object.classId + ">\n";
    for (const auto& [key, value] : object.numbers)
        out += prefix + key + " = " + printed("%.4g", value) + "\n";
    for (const auto& [key, value] : object.strings)
        out += prefix + key + " = \"" + value + "\"\n";
    for (const auto& [key, child] : object.objects) {
        out += prefix + key + ":\n";
        describe(child, prefix + "  ", out, depth + 1);
    }
}

} // namespace vesk
