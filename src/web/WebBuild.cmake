# The game for browsers: the same engine, game and renderer compiled with emcc, a front-end of
# its own in src/web, the assets packed beside the wasm. scripts/web.sh prepares GARRISON_WEB_DEPS.
set(GARRISON_WEB_DEPS "${CMAKE_BINARY_DIR}/deps" CACHE PATH "cross-built libraries and headers for the web build")
# -Wall -Wextra as on the desktop; clang alone flags the engine's deliberate Render overloads.
set(GARRISON_WARNINGS -Wall -Wextra -Wno-overloaded-virtual)
set(WEB_DEPS ${GARRISON_WEB_DEPS})
foreach(lib BulletDynamics BulletCollision LinearMath sqlite3)
  if(NOT EXISTS ${WEB_DEPS}/lib/lib${lib}.a)
    message(FATAL_ERROR "${WEB_DEPS}/lib/lib${lib}.a is missing: run bash scripts/web.sh --setup")
  endif()
endforeach()

# Broken content must give its one-line error, not an abort: exceptions are on everywhere.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

add_library(web_deps INTERFACE)
target_include_directories(web_deps SYSTEM INTERFACE ${WEB_DEPS}/include ${WEB_DEPS}/include/bullet)
target_compile_definitions(web_deps INTERFACE FMT_HEADER_ONLY)
target_link_libraries(web_deps INTERFACE ${WEB_DEPS}/lib/libBulletSoftBody.a ${WEB_DEPS}/lib/libBulletDynamics.a
  ${WEB_DEPS}/lib/libBulletCollision.a ${WEB_DEPS}/lib/libLinearMath.a ${WEB_DEPS}/lib/libsqlite3.a)

# Debian ships stb compiled for the host only; its headers give the implementations here.
add_library(web_stb STATIC ${CMAKE_SOURCE_DIR}/src/web/StbImplementations.c)
target_include_directories(web_stb PUBLIC ${WEB_DEPS}/include/stb)
target_link_libraries(web_stb PUBLIC web_deps)

file(GLOB_RECURSE PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/*.cpp)
add_library(garrison_platform STATIC ${PLATFORM_SOURCES})
target_include_directories(garrison_platform PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(garrison_platform PUBLIC web_deps web_stb)
target_compile_options(garrison_platform PRIVATE ${GARRISON_WARNINGS})

file(GLOB GAME_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/data/*.cpp ${CMAKE_SOURCE_DIR}/src/game/*.cpp ${CMAKE_SOURCE_DIR}/src/units/*.cpp
  ${CMAKE_SOURCE_DIR}/src/economy/*.cpp ${CMAKE_SOURCE_DIR}/src/strikes/*.cpp ${CMAKE_SOURCE_DIR}/src/ui/*.cpp
  ${CMAKE_SOURCE_DIR}/src/services/*.cpp ${CMAKE_SOURCE_DIR}/src/sandbox/*.cpp)
add_library(garrison_game STATIC ${GAME_SOURCES})
target_link_libraries(garrison_game PUBLIC garrison_platform)
target_compile_options(garrison_game PRIVATE ${GARRISON_WARNINGS})

# The renderer's GL code is shared; the desktop window and SDL sound stay behind.
file(GLOB RENDER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/render/*.cpp)
list(FILTER RENDER_SOURCES EXCLUDE REGEX ".*/(Window|AudioDevice)\\.cpp$")
add_library(garrison_render STATIC ${RENDER_SOURCES})
target_link_libraries(garrison_render PUBLIC garrison_platform)
target_compile_options(garrison_render PRIVATE ${GARRISON_WARNINGS})

# From the desktop's app folder: the behaviours, the built-in player (its files grow) and the boot.
file(GLOB WEB_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/web/*.cpp ${CMAKE_SOURCE_DIR}/src/app/AutoPlayer*.cpp)
add_executable(garrison ${WEB_SOURCES} ${CMAKE_SOURCE_DIR}/src/app/AppBehaviours.cpp ${CMAKE_SOURCE_DIR}/src/app/GameBoot.cpp)
target_link_libraries(garrison PRIVATE garrison_game garrison_render)
target_compile_options(garrison PRIVATE ${GARRISON_WARNINGS})

set(WEB_OUT ${CMAKE_BINARY_DIR}/www)
set(WEB_ASSETS ${CMAKE_BINARY_DIR}/assets)
set_target_properties(garrison PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${WEB_OUT} SUFFIX ".js")
target_link_options(garrison PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sMODULARIZE=0 -lidbfs.js
  "-sEXPORTED_FUNCTIONS=['_main','_garrison_state_json','_garrison_storage_ready','_garrison_mix','_garrison_frame_stats','_malloc']"
  "-sEXPORTED_RUNTIME_METHODS=['ccall','cwrap','UTF8ToString']"
  "--preload-file" "${WEB_ASSETS}@/assets" "--pre-js" "${CMAKE_SOURCE_DIR}/src/web/pre.js")

# Assets (with the fonts) staged beside the build and packed at link time; the page beside them.
add_custom_target(garrison_assets
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/assets ${WEB_ASSETS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_ASSETS}/Fonts
  COMMAND ${CMAKE_COMMAND} -E copy /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ${WEB_ASSETS}/Fonts/
  COMMAND ${CMAKE_COMMAND} -E copy /usr/share/fonts/truetype/wqy/wqy-microhei.ttc ${WEB_ASSETS}/Fonts/
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/web ${WEB_OUT}
  COMMENT "Staging the web assets and page")
add_dependencies(garrison garrison_assets)
# The pack is rebuilt whenever the staged assets change.
file(GLOB_RECURSE WEB_ASSET_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
set_property(TARGET garrison APPEND PROPERTY LINK_DEPENDS ${WEB_ASSET_FILES})
