/*
 * Adapts the plain C asset and texture functions to the callback shape that native modules call,
 * with a leading context pointer. The constructor fills both capability tables with these
 * adapters, and install hands the tables to a module host together with shared ownership of the
 * record they live in.
 */
#include "app/main/NativeModuleContext.h"

#include "assets/tesk_assets.h"
#include "native/tesk_renderer.h"
#include "scripting/NativeModules.h"

#include <memory>
#include <vector>

namespace Vorel {

namespace {

// The providers serve every caller alike: they ignore their context pointer.

int32_t resolveToTempfile(void*, const char* path, char* out, size_t capacity) {
    return tesk_assets_resolve_to_tempfile(path, out, capacity);
}

int32_t readAll(void*, const char* path, const uint8_t** data, size_t* size) {
    return tesk_assets_read_all(path, data, size);
}

void freeBuffer(void*, const uint8_t* data) {
    tesk_assets_free_read_buffer(data);
}

// The last parameter is unnamed and dropped here and in updateTextureRgba, so the value a module
// passes there has no effect.
int32_t createTextureRgba(void*, uint32_t window, const char* name, int32_t width, int32_t height,
                          int32_t mipmaps, int32_t) {
    return tesk_renderer_create_texture_rgba(window, name, width, height, mipmaps);
}

int32_t updateTextureRgba(void*, uint32_t window, const char* name, const uint8_t* pixels,
                          int32_t stride, int32_t width, int32_t height, int32_t mipmaps, int32_t) {
    return tesk_renderer_update_texture_rgba(window, name, pixels, stride, width, height, mipmaps);
}

int32_t destroyTexture(void*, uint32_t window, const char* name) {
    return tesk_renderer_destroy_texture(window, name);
}

int32_t requestWindowRender(void*, uint32_t window) {
    return tesk_renderer_request_window_render(window);
}

} // namespace

NativeModuleContext::NativeModuleContext() {
    assetsCapability.version = assetsCapabilityVersion;
    assetsCapability.ctx = this;
    assetsCapability.resolve_to_tempfile = resolveToTempfile;
    assetsCapability.read_all = readAll;
    assetsCapability.free_buffer = freeBuffer;

    renderCapability.version = renderCapabilityVersion;
    renderCapability.ctx = this;
    renderCapability.create_texture_rgba = createTextureRgba;
    renderCapability.update_texture_rgba = updateTextureRgba;
    renderCapability.destroy_texture = destroyTexture;
    renderCapability.request_window_render = requestWindowRender;
}

void NativeModuleContext::install(NativeModules& host, const std::string& moduleDirectory) {
    const auto context = std::make_shared<NativeModuleContext>();
    // An empty directory name becomes an empty list, not a list that holds one empty path.
    host.setSearchPaths(moduleDirectory.empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{moduleDirectory});
    host.setCapability("vorel.assets", assetsCapabilityVersion, &context->assetsCapability);
    host.setCapability("vorel.render", renderCapabilityVersion, &context->renderCapability);
    // The local shared pointer ends with this function. Without the host's own reference the
    // record would be destroyed at return, and the ctx pointers in both tables would dangle.
    host.retainLoaderContext(context);
}

} // namespace Vorel
