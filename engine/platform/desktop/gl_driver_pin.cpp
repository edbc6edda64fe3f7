#include "engine/platform/desktop/gl_driver_pin.h"

#if defined(__SANITIZE_ADDRESS__)
#define SK_PIN_GL_DRIVER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SK_PIN_GL_DRIVER 1
#endif
#endif

#ifdef SK_PIN_GL_DRIVER
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>
#endif

namespace sk::desktop {

void pinGlDriverForLeakCheck() {
#ifdef SK_PIN_GL_DRIVER
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            const char* name = info->dlpi_name;
            if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium")))
                static_cast<std::vector<std::string>*>(out)->push_back(name);
            return 0;
        },
        &drivers);
    // RTLD_NOLOAD only takes another reference to what is loaded; RTLD_NODELETE keeps it loaded
    // however often it is closed.
    for (const std::string& d : drivers) dlopen(d.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

}  // namespace sk::desktop
