# The embedded front end. When the front-end project exists (and ZUVO_FRONTEND is ON) its Vite build
# runs whenever its sources change, into this build folder; scripts/gen_assets.py compresses every
# file with Brotli and generates the asset table (an assembler file of .incbin lines and a C++ list
# of records), compiled into the library zuvo_assets that zuvo_core links. Without the project the
# table is empty and the program serves no pages (headless command use only).
enable_language(ASM)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(ZUVO_ASSET_OUT ${CMAKE_BINARY_DIR}/generated/assets)
set(ZUVO_ASSET_SOURCES ${ZUVO_ASSET_OUT}/asset_table.cpp ${ZUVO_ASSET_OUT}/asset_blobs.S)
set(ZUVO_ASSET_GENERATOR ${CMAKE_SOURCE_DIR}/scripts/gen_assets.py)
set(ZUVO_FRONTEND_DIR ${CMAKE_SOURCE_DIR}/frontend)
# Whether the project exists is decided here; a change of its folder (index.html appearing) reconfigures.
if(EXISTS ${ZUVO_FRONTEND_DIR})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZUVO_FRONTEND_DIR})
endif()

if(ZUVO_FRONTEND AND EXISTS ${ZUVO_FRONTEND_DIR}/package.json AND EXISTS ${ZUVO_FRONTEND_DIR}/index.html)
  find_program(NPM_PROGRAM npm REQUIRED)
  set(ZUVO_FRONTEND_DIST ${CMAKE_BINARY_DIR}/frontend-dist)
  file(GLOB_RECURSE ZUVO_FRONTEND_INPUTS CONFIGURE_DEPENDS
    ${ZUVO_FRONTEND_DIR}/src/* ${ZUVO_FRONTEND_DIR}/public/*)
  file(GLOB ZUVO_FRONTEND_CONFIG CONFIGURE_DEPENDS
    ${ZUVO_FRONTEND_DIR}/index.html ${ZUVO_FRONTEND_DIR}/package.json ${ZUVO_FRONTEND_DIR}/package-lock.json
    ${ZUVO_FRONTEND_DIR}/vite.config.* ${ZUVO_FRONTEND_DIR}/tsconfig*.json)
  # Each build folder keeps its own output, so a release and a test build never race on one folder.
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/frontend-dist.stamp
    COMMAND ${NPM_PROGRAM} run --silent build -- --outDir ${ZUVO_FRONTEND_DIST} --emptyOutDir
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/frontend-dist.stamp
    WORKING_DIRECTORY ${ZUVO_FRONTEND_DIR}
    DEPENDS ${ZUVO_FRONTEND_INPUTS} ${ZUVO_FRONTEND_CONFIG}
    COMMENT "Building the front end"
    VERBATIM)
  set(ZUVO_ASSET_ARGS --dist ${ZUVO_FRONTEND_DIST})
  set(ZUVO_ASSET_DEPENDS ${CMAKE_BINARY_DIR}/frontend-dist.stamp)
else()
  set(ZUVO_ASSET_ARGS)
  set(ZUVO_ASSET_DEPENDS)
endif()

# The generator rewrites its outputs only when their text changes; the stamp plus byproducts let
# Ninja notice that and skip recompiling.
add_custom_command(
  OUTPUT ${ZUVO_ASSET_OUT}/assets.stamp
  BYPRODUCTS ${ZUVO_ASSET_SOURCES}
  COMMAND ${Python3_EXECUTABLE} ${ZUVO_ASSET_GENERATOR} --out ${ZUVO_ASSET_OUT} ${ZUVO_ASSET_ARGS}
  COMMAND ${CMAKE_COMMAND} -E touch ${ZUVO_ASSET_OUT}/assets.stamp
  DEPENDS ${ZUVO_ASSET_GENERATOR} ${ZUVO_ASSET_DEPENDS}
  COMMENT "Generating the embedded asset table"
  VERBATIM)
add_custom_target(zuvo_asset_sources DEPENDS ${ZUVO_ASSET_OUT}/assets.stamp)

# The asset objects wait on the generated files they compile, not on a target: a target dependency
# would make every object of the libraries and programs linking zuvo_assets wait for the front
# end's build too, which holds the start of a cold build for its seconds.
add_library(zuvo_assets STATIC ${ZUVO_ASSET_SOURCES})
target_include_directories(zuvo_assets PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(zuvo_core PUBLIC zuvo_assets)
