# Compiled-in settings of the application: one place, read by context/settings.h.in.
set(VELMORA_MAKER_DOMAIN "tovarel.com" CACHE STRING "Maker's domain (origin grants)")
set(VELMORA_PRODUCT_DOMAIN "velmora.app" CACHE STRING "Product's second domain (origin grants)")
set(VELMORA_DEFAULT_WORKSPACE_URL "https://app.tovarel.com" CACHE STRING "Workspace opened without a stored sign-in")
set(VELMORA_BUNDLE_IDENTIFIER "com.tovarel.workspace" CACHE STRING "Bundle identifier / application id")
set(VELMORA_AUTHORS "Tovarel <hola@tovarel.com>" CACHE STRING "Package authors")
set(VELMORA_ABOUT_LINK "https://velmora.app" CACHE STRING "Website linked from the About page")
set(VELMORA_ABOUT_LINK_TEXT "velmora.app" CACHE STRING "Text of the About page's link")
# Identity texts the desktop entry, the package and the AppStream data show; context/app_context.cpp
# compiles in the same, so these are not cache settings.
set(VELMORA_PRODUCT_NAME "Velmora Workspace")
set(VELMORA_DESCRIPTION "Velmora Workspace Desktop App")
# The page bridge's names, shared by its native side (context/settings.h.in) and its page scripts
# (substituted into them as they are embedded).
set(VELMORA_BRIDGE_HANDLER "velmora_bridge")
set(VELMORA_REQUEST_EVENT "velmora:ipc-request")
set(VELMORA_RESPONSE_EVENT "velmora:ipc-response")
