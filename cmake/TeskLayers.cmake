# The layer table: which library may use which (see TeskTargets.cmake). A
# library may use the ones named in its row and none other; the rows are
# listed from the bottom up and the table has no cycle.
tesk_layer(app)
tesk_layer(scripting app)
tesk_layer(assets app scripting)
# Shaders, fonts and textures are read through the asset store.
tesk_layer(renderer app assets)
tesk_layer(scene app renderer)
tesk_layer(ui app renderer scene)
tesk_layer(platform_wayland app)
# The compositor is built on the asset store only to hand it to the renderers
# it makes, which read shaders and textures through it: it names the store's
# type but includes and calls nothing of it, so assets stays out of its row.
tesk_layer(compositor app renderer scene ui platform_wayland)
# One of the compositor's platform outputs; it shares the Wayland backend's
# keyboard state and text-input rules.
tesk_layer(platform_raw app renderer compositor platform_wayland)
# The renderer for its device candidates.
tesk_layer(modules_compositor app scripting renderer ui compositor)
tesk_layer(native app scripting renderer scene ui compositor)
# The UI script module calls the exported UI functions.
tesk_layer(modules_ui app scripting native)
tesk_layer(effects app renderer scene compositor)
tesk_layer(images app scripting assets renderer ui compositor)
tesk_layer_root(app_main)
