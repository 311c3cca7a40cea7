// The plug-in's callbacks behind a guard: a host calls them from C (LV2) or through an interface
// it does not expect to throw (VST3), and an exception that escapes ends the host (std::terminate,
// or worse through frames without unwind information). `guarded` catches whatever JUCE's wrapper or
// the processor throws, writes one line to stderr and returns the callback's failure value.
//
// For LV2, guardedPluginDescriptor and guardedUiDescriptor wrap JUCE's descriptors so that every
// callback runs guarded: no instance from instantiate, LV2_STATE_ERR_UNKNOWN from save and restore,
// "no such extension" from extension_data, 1 ("closed") from a UI's idle, a failed status from the
// options and resize interfaces; callbacks without a result just return. Each wrapped descriptor
// and interface is built once, on first use, and points at JUCE's, which live as long as the
// module. The VST3 wrapper guards its state callbacks with `guarded` directly.
//
// Included by the patched copies of JUCE's wrappers (plugin/juce-patches/); the LV2 part only
// where the LV2 headers came first.
#pragma once

#include <cstdio>
#include <cstring>
#include <exception>

namespace HaldenCallbackGuard
{
inline void report(const char* callback, const char* what) noexcept
{
    std::fprintf(stderr, "Halden Compressor 3: the %s callback failed: %s\n", callback, what);
}

/// `call()`, or `failure` when it throws.
template <typename Result, typename Call>
Result guarded(const char* callback, Result failure, Call&& call) noexcept
{
    try
    {
        return call();
    }
    catch (const std::exception& e)
    {
        report(callback, e.what());
    }
    catch (...)
    {
        report(callback, "an unknown exception");
    }
    return failure;
}

/// `call()` for a callback without a result.
template <typename Call>
void guardedVoid(const char* callback, Call&& call) noexcept
{
    guarded(callback, 0, [&] {
        call();
        return 0;
    });
}

#ifdef LV2_CORE_URI
inline const LV2_Descriptor* guardedPluginDescriptor(const LV2_Descriptor& juceDescriptor)
{
    static const LV2_Descriptor* const inner = &juceDescriptor;
    static const auto* const innerState =
        static_cast<const LV2_State_Interface*>(inner->extension_data(LV2_STATE__interface));
    static const LV2_State_Interface state{
        [](LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t flags,
           const LV2_Feature* const* features) {
            return guarded("LV2 state save", LV2_STATE_ERR_UNKNOWN,
                           [&] { return innerState->save(instance, store, handle, flags, features); });
        },
        [](LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t flags,
           const LV2_Feature* const* features) {
            return guarded("LV2 state restore", LV2_STATE_ERR_UNKNOWN,
                           [&] { return innerState->restore(instance, retrieve, handle, flags, features); });
        }};
    static const LV2_Descriptor descriptor{
        inner->URI,
        [](const LV2_Descriptor* d, double rate, const char* bundle, const LV2_Feature* const* features) {
            return guarded("LV2 instantiate", LV2_Handle(nullptr),
                           [&] { return inner->instantiate(d, rate, bundle, features); });
        },
        [](LV2_Handle instance, uint32_t port, void* data) {
            guardedVoid("LV2 connect_port", [&] { inner->connect_port(instance, port, data); });
        },
        [](LV2_Handle instance) { guardedVoid("LV2 activate", [&] { inner->activate(instance); }); },
        [](LV2_Handle instance, uint32_t frames) { guardedVoid("LV2 run", [&] { inner->run(instance, frames); }); },
        [](LV2_Handle instance) { guardedVoid("LV2 deactivate", [&] { inner->deactivate(instance); }); },
        [](LV2_Handle instance) { guardedVoid("LV2 cleanup", [&] { inner->cleanup(instance); }); },
        [](const char* uri) -> const void* {
            return guarded("LV2 extension_data", static_cast<const void*>(nullptr), [&]() -> const void* {
                if (innerState != nullptr && std::strcmp(uri, LV2_STATE__interface) == 0)
                    return &state;
                return inner->extension_data(uri);
            });
        }};
    return &descriptor;
}

inline const LV2UI_Descriptor* guardedUiDescriptor(const LV2UI_Descriptor& juceDescriptor)
{
    static const LV2UI_Descriptor* const inner = &juceDescriptor;
    static const auto* const innerResize = static_cast<const LV2UI_Resize*>(inner->extension_data(LV2_UI__resize));
    static const auto* const innerIdle =
        static_cast<const LV2UI_Idle_Interface*>(inner->extension_data(LV2_UI__idleInterface));
    static const auto* const innerOptions =
        static_cast<const LV2_Options_Interface*>(inner->extension_data(LV2_OPTIONS__interface));
    static const LV2UI_Resize resize{
        innerResize != nullptr ? innerResize->handle : nullptr, [](LV2UI_Feature_Handle handle, int width, int height) {
            return guarded("LV2 ui_resize", 1, [&] { return innerResize->ui_resize(handle, width, height); });
        }};
    static const LV2UI_Idle_Interface idle{
        [](LV2UI_Handle ui) { return guarded("LV2 idle", 1, [&] { return innerIdle->idle(ui); }); }};
    static const LV2_Options_Interface options{[](LV2_Handle instance, LV2_Options_Option* list) {
                                                   return guarded("LV2 options get", uint32_t(LV2_OPTIONS_ERR_UNKNOWN),
                                                                  [&] { return innerOptions->get(instance, list); });
                                               },
                                               [](LV2_Handle instance, const LV2_Options_Option* list) {
                                                   return guarded("LV2 options set", uint32_t(LV2_OPTIONS_ERR_UNKNOWN),
                                                                  [&] { return innerOptions->set(instance, list); });
                                               }};
    static const LV2UI_Descriptor descriptor{
        inner->URI,
        [](const LV2UI_Descriptor* d, const char* pluginUri, const char* bundle, LV2UI_Write_Function write,
           LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
            return guarded("LV2 UI instantiate", LV2UI_Handle(nullptr), [&] {
                return inner->instantiate(d, pluginUri, bundle, write, controller, widget, features);
            });
        },
        [](LV2UI_Handle ui) { guardedVoid("LV2 UI cleanup", [&] { inner->cleanup(ui); }); },
        [](LV2UI_Handle ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
            guardedVoid("LV2 UI port_event", [&] { inner->port_event(ui, port, size, format, buffer); });
        },
        [](const char* uri) -> const void* {
            return guarded("LV2 UI extension_data", static_cast<const void*>(nullptr), [&]() -> const void* {
                if (innerResize != nullptr && std::strcmp(uri, LV2_UI__resize) == 0)
                    return &resize;
                if (innerIdle != nullptr && std::strcmp(uri, LV2_UI__idleInterface) == 0)
                    return &idle;
                if (innerOptions != nullptr && std::strcmp(uri, LV2_OPTIONS__interface) == 0)
                    return &options;
                return inner->extension_data(uri);
            });
        }};
    return &descriptor;
}
#endif
} // namespace HaldenCallbackGuard
