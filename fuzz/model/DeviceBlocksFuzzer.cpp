// Arbitrary bytes as received parameter and status blocks of every model.
#include "model/DeviceStatus.h"
#include "model/ParamTexts.h"
#include "model/StatusTexts.h"
#include "model/TestParam.h"
#include "model/Texts.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Inputs shorter than one parameter block plus one status block are skipped, since both memcpy
    // calls below read that many bytes.
    if (size < kTestParamSize + kDeviceStatusSize) {
        return 0;
    }
    // The low bit of the first byte picks the edition; that same byte is also the parameter
    // block's first byte.
    SetEdition((data[0] & 1) ? Edition::Chinese : Edition::English);
    // Ten model codes, -1 to 8, each starting from a fresh copy of the same bytes.
    for (int model = -1; model <= 8; ++model) {
        TestParam param{};
        std::memcpy(&param, data, kTestParamSize);
        FromDeviceOrder(&param, model);
        (void)FormatParams(&param, model);
        std::uint8_t wire[118] = {};
        ToDeviceOrder(wire, &param, model);

        DeviceStatus status{};
        std::memcpy(&status, data + kTestParamSize, kDeviceStatusSize);
        StatusFromDevice(&status, model);
        (void)FormatStatus(status, model);
    }
    return 0;
}
