#pragma once

#include "document/layers/adjustment_data.h"
#include "document/layers/fill_data.h"
#include "document/layers/text_settings.h"
#include "io/wip_byte_reader.h"
#include "io/wip_format.h"

// The variable blocks of a layer record: adjustment payloads, the type block and the fill
// block, written in the current layout and read in that of any version. Readers return false
// only for a fatal fault (a count over its limit); lenient faults keep defaults. Any thread.
namespace vesk::wipcodec {

void writeAdjustment(wip::ByteWriter& out, const AdjustmentData& adjustment);
// Reads the int32 type and its payload. A type of 0 or above 13 reads nothing more and leaves
// `adjustment` as it was; otherwise it becomes a default record of that type, then filled.
bool readAdjustment(WipByteReader& in, int32_t version, AdjustmentData& adjustment);

void writeText(wip::ByteWriter& out, const TextSettings& text);
TextSettings readText(WipByteReader& in);

void writeFill(wip::ByteWriter& out, const FillData& fill);
// The block after a fill kind of 1 or 2.
FillData readFill(WipByteReader& in, FillKind kind);

} // namespace vesk::wipcodec
