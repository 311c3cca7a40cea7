/*
 * Loads a plug-in's X11 UI binary, picks the descriptor with the URI the host reports and
 * instantiates it in a window created here. The constructor acquires library, window and UI in
 * that order, and the destructor gives them back in reverse. In between, the caller drives the UI
 * through idle(), and the UI asks for its size through resizeRequest(). The display is the
 * caller's and stays open.
 */
#include "tests/plugin/Lv2EditorHost.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <dlfcn.h>
#include <string>

Lv2EditorHost::Lv2EditorHost(HaldenLv2::Host& host, Display* display_) : display(display_)
{
    const auto info = host.x11Ui();
    if (!info)
        throw HaldenLv2::HostError("the plug-in has no X11 UI");
    library = dlopen(info->binaryPath.c_str(), RTLD_NOW);
    if (library == nullptr)
        throw HaldenLv2::HostError("the UI binary does not load: " + info->binaryPath);
    // Without the entry point the loop is skipped and the missing descriptor is reported below. A
    // null candidate marks the end of the binary's list.
    const auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library, "lv2ui_descriptor"));
    for (std::uint32_t i = 0; entry != nullptr && descriptor == nullptr; ++i)
    {
        const LV2UI_Descriptor* candidate = entry(i);
        if (candidate == nullptr)
            break;
        if (info->uri == candidate->URI)
            descriptor = candidate;
    }
    if (descriptor == nullptr)
    {
        dlclose(library);
        throw HaldenLv2::HostError("the UI binary has no descriptor for " + info->uri);
    }

    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 800, 450, 0, 0, 0);
    XMapWindow(display, window);
    // The server must know the window before the UI, which may use its own X connection, names it
    // as parent.
    XSync(display, False);

    // A member, since the UI can ask for a new size after this constructor has returned.
    resize = {this, &Lv2EditorHost::resizeRequest};
    LV2_Options_Option noOptions{LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
    const LV2_Feature map{LV2_URID__map, host.uridMap()};
    // The window id itself travels in the data pointer, not its address.
    const LV2_Feature parent{LV2_UI__parent, reinterpret_cast<void*>(window)};
    const LV2_Feature instance{LV2_INSTANCE_ACCESS_URI, host.instanceHandle()};
    const LV2_Feature idleFeature{LV2_UI__idleInterface, nullptr};
    const LV2_Feature resizeFeature{LV2_UI__resize, &resize};
    const LV2_Feature options{LV2_OPTIONS__options, &noOptions};
    const LV2_Feature* features[] = {&map, &parent, &instance, &idleFeature, &resizeFeature, &options, nullptr};
    // The UI talks to its processor directly; what it writes to ports is not needed here.
    const LV2UI_Write_Function write = [](LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {};
    ui = descriptor->instantiate(descriptor, host.uri().c_str(), info->bundlePath.c_str(), write, this, &widget,
                                 features);
    // The destructor does not run when a constructor throws, so window and library are released by
    // hand.
    if (ui == nullptr)
    {
        XDestroyWindow(display, window);
        dlclose(library);
        throw HaldenLv2::HostError("the UI could not be instantiated");
    }
    if (descriptor->extension_data != nullptr)
        idleInterface = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
    XSync(display, False);
}

Lv2EditorHost::~Lv2EditorHost()
{
    // The UI goes before its parent window, and the library last, because the code of cleanup()
    // lives in it.
    descriptor->cleanup(ui);
    XDestroyWindow(display, window);
    XSync(display, False);
    dlclose(library);
}

void Lv2EditorHost::idle()
{
    if (idleInterface != nullptr)
        idleInterface->idle(ui);
}

void Lv2EditorHost::origin(int& x, int& y) const
{
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
}

int Lv2EditorHost::resizeRequest(LV2UI_Feature_Handle handle, int width, int height)
{
    // The handle is the `this` stored in resize, since a C callback carries no object.
    auto* self = static_cast<Lv2EditorHost*>(handle);
    self->uiWidth = width;
    self->uiHeight = height;
    XResizeWindow(self->display, self->window, unsigned(width), unsigned(height));
    XFlush(self->display);
    return 0;
}
