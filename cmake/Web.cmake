# The web build (the "web" preset: Debian's Emscripten 3.1.6 toolchain). The engine and the game
# compile unchanged; the desktop backends (GLFW, EGL, libcurl) give way to the browser's
# (engine/gpu/web_surface.cpp, engine/platform/web_*.cpp) and app/web makes the page.
#
# The host's header-only libraries are reached through a folder of links, never through
# -I/usr/include, which would hide Emscripten's own C library headers.
set(BROVIK_WEB_HOST_INCLUDE ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${BROVIK_WEB_HOST_INCLUDE})
foreach(dir glm nlohmann stb)
  file(CREATE_LINK /usr/include/${dir} ${BROVIK_WEB_HOST_INCLUDE}/${dir} SYMBOLIC)
endforeach()
# The stb headers as the gpu and ui folders look for them.
set(BROVIK_STB_INCLUDE ${BROVIK_WEB_HOST_INCLUDE} CACHE PATH "" FORCE)
set(BROVIK_STB_INCLUDE_DIR ${BROVIK_WEB_HOST_INCLUDE}/stb CACHE PATH "" FORCE)

add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE ${BROVIK_WEB_HOST_INCLUDE})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${BROVIK_WEB_HOST_INCLUDE})
# No threads on the web: the engine's locks compile to nothing without -pthread.
add_library(Threads::Threads INTERFACE IMPORTED)

# Small and whole-program optimised; exceptions on, as the engine reports bad files with them.
# WebAssembly's own exceptions (every browser since 2021) rather than Emscripten's JavaScript
# ones, which route each call that may throw through an import: 27 KB less wasm gzipped.
# The libc++ here has <experimental/coroutine> only (engine/core/coro.hpp).
add_compile_options(-Oz -flto -fwasm-exceptions)
# After -Wall: clang 14 warns of typeid(*pointer), which the scene files use on purpose (GCC
# does not), and of the experimental coroutine header it makes us use.
list(APPEND BROVIK_WARNINGS -Wno-potentially-evaluated-expression
  -Wno-deprecated-experimental-coroutine)
add_link_options(-Oz -flto -fwasm-exceptions)
