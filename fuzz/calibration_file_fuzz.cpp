// The calibration side-file reader on arbitrary bytes: it must refuse or accept without
// reading out of bounds, and an accepted block must encode back to a readable one.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/io/calibration_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orvel::Calibration cal;
    if (!orvel::DecodeCalibrationBlock({data, size}, &cal).ok()) return 0;
    const std::vector<uint8_t> again = orvel::EncodeCalibrationBlock(cal);
    orvel::Calibration back;
    if (!orvel::DecodeCalibrationBlock(again, &back).ok()) std::abort();
    return 0;
}
