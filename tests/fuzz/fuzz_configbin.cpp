// The branding file config.bin (icons, splash window, about box, names).
// Checked: it either loads with both windows built or throws the one
// configuration error, never anything else.
#include "common/Exception.h"
#include "common/WinRegistry.h"
#include "common/ui/CustomData.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    static const bool installed = WinRegistry::WriteString(QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient"),
                                                           QStringLiteral("InstallDir"), FuzzTempDir());
    FUZZ_CHECK(installed);
    FuzzWriteFile(QStringLiteral("config.bin"), QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    try {
        CustomData custom;
        FUZZ_CHECK(custom.GetSplashWindow() != nullptr);
        FUZZ_CHECK(custom.GetAboutBox() != nullptr);
        (void)custom.GetClientName();
    } catch (const Exception &e) {
        FUZZ_CHECK(e.Message() == CustomData::ConfigurationError());
    }
    return 0;
}
