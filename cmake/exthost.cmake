# The extension host script. When exthost/ has its packages installed, esbuild bundles its sources
# into one host.cjs whenever they change, placed at exthost/host.cjs beside the program, where the
# program looks for it. Without the packages (a build without npm) no script is made, and the
# program reports the host script as missing.
set(ZUVO_EXTHOST_DIR ${CMAKE_SOURCE_DIR}/exthost)
# Whether its packages are installed is decided here; installing them (node_modules appearing in
# the folder) reconfigures.
if(EXISTS ${ZUVO_EXTHOST_DIR})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZUVO_EXTHOST_DIR})
endif()

if(EXISTS ${ZUVO_EXTHOST_DIR}/package.json AND EXISTS ${ZUVO_EXTHOST_DIR}/node_modules/.bin/esbuild)
  find_program(NPM_PROGRAM npm REQUIRED)
  file(GLOB_RECURSE ZUVO_EXTHOST_INPUTS CONFIGURE_DEPENDS ${ZUVO_EXTHOST_DIR}/src/*.ts)
  # The glob translation is one source with the front end's.
  list(APPEND ZUVO_EXTHOST_INPUTS ${CMAKE_SOURCE_DIR}/frontend/src/base/glob.ts)
  set(ZUVO_EXTHOST_SCRIPT ${CMAKE_BINARY_DIR}/exthost/host.cjs)
  # Each build folder writes its own copy, so a release and a test build never race on one file.
  add_custom_command(
    OUTPUT ${ZUVO_EXTHOST_SCRIPT}
    COMMAND ${NPM_PROGRAM} run --silent build -- --log-level=warning --outfile=${ZUVO_EXTHOST_SCRIPT}
    WORKING_DIRECTORY ${ZUVO_EXTHOST_DIR}
    DEPENDS ${ZUVO_EXTHOST_INPUTS} ${ZUVO_EXTHOST_DIR}/package.json ${ZUVO_EXTHOST_DIR}/package-lock.json
    COMMENT "Bundling the extension host script"
    VERBATIM)
  add_custom_target(zuvo_exthost_script ALL DEPENDS ${ZUVO_EXTHOST_SCRIPT})
  add_dependencies(zuvoforge zuvo_exthost_script)
endif()
