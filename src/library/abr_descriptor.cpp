/*
 * Reads typed values out of one AbrDescriptor by key. findNumber and findObject do the look-ups
 * and the rest are built on them, so a missing key leaves the caller's defaults standing. Nothing
 * here changes the descriptor, and pointers from findObject point into it, so they live no longer
 * than it does.
 */
#include "library/abr_descriptor.h"

#include "library/abr_numbers.h"

#include <cmath>

namespace vesk::abrdesc {

bool findNumber(const AbrDescriptor& object, const std::string& key, double& value) {
    const auto it = object.numbers.find(key);
    if (it == object.numbers.end())
        return false;
    value = it->second;
    return true;
}

void readNumberFlag(const AbrDescriptor& object, const std::string& key, bool& flag, double& value) {
    if (findNumber(object, key, value))
        flag = true;
}

void readNumber(const AbrDescriptor& object, const std::string& key, double& value) {
    findNumber(object, key, value);
}

bool isTrue(const AbrDescriptor& object, const std::string& key) {
    double v = 0.0;
    return findNumber(object, key, v) && v != 0.0;
}

const AbrDescriptor* findObject(const AbrDescriptor& object, const std::string& key) {
    const auto it = object.objects.find(key);
    return it == object.objects.end() ? nullptr : &it->second;
}

void readJitter(const AbrDescriptor& dynamics, bool& flag, double& value) {
    readNumberFlag(dynamics, "jitter", flag, value);
}

void readMinimum(const AbrDescriptor& dynamics, bool& flag, double& value) {
    if (dynamics.numbers.count("Mnm "))
        readNumberFlag(dynamics, "Mnm ", flag, value);
    else
        readNumberFlag(dynamics, "Mnm", flag, value);
}

// The && chain stops at the first missing key, so on false the earlier outputs may already be
// overwritten. Callers should use the three values only on true.
bool readRgb(const AbrDescriptor& colour, double& red, double& green, double& blue) {
    return findNumber(colour, "Rd  ", red) && findNumber(colour, "Grn ", green) &&
           findNumber(colour, "Bl  ", blue);
}

int32_t controlType(const AbrDescriptor& dynamics) {
    int32_t type = -1;
    double v = 0.0;
    // The object's own entry decides even when its value cannot be converted: the result is then
    // -1 and the nested objects are not searched.
    if (findNumber(dynamics, "bVTy", v))
        return abrnum::truncated(v, INT32_MIN, INT32_MAX, type) ? type : -1;
    for (const auto& [key, nested] : dynamics.objects)
        if (findNumber(nested, "bVTy", v))
            return abrnum::truncated(v, INT32_MIN, INT32_MAX, type) ? type : -1;
    return -1;
}

} // namespace vesk::abrdesc
