# The page in WebUI/ is compiled into the plug-in as BinaryData (JUCE's binary-data generator).
#
# The build stages the page in the build tree first: the page's own files, JUCE's two web-view
# scripts in juce/ (taken from the JUCE tree, never committed) and, for a page script that does not
# exist yet, a stand-in from cmake/page-placeholders/. The staged files are handed to the generator
# sorted by their byte-wise relative path, which fixes the order of namedResourceList and
# originalFilenames ("fonts/..." first, "juce-bridge.js" before "juce/...").

set(VANTARO_WEBUI_DIR "${CMAKE_CURRENT_SOURCE_DIR}/WebUI")
set(vantaro_webui_stage "${CMAKE_CURRENT_BINARY_DIR}/webui-stage")
set(vantaro_juce_script_dir "${VANTARO_JUCE_DIR}/modules/juce_gui_extra/native/javascript")

# Page files: the top-level document, style sheet and scripts, and everything in img/ and fonts/.
file(GLOB vantaro_page_files LIST_DIRECTORIES false RELATIVE "${VANTARO_WEBUI_DIR}" CONFIGURE_DEPENDS
  "${VANTARO_WEBUI_DIR}/*.html"
  "${VANTARO_WEBUI_DIR}/*.css"
  "${VANTARO_WEBUI_DIR}/*.js"
  "${VANTARO_WEBUI_DIR}/img/*"
  "${VANTARO_WEBUI_DIR}/fonts/*")
list(FILTER vantaro_page_files EXCLUDE REGEX "(^|/)\\.")

set(vantaro_stage_relative_paths)

foreach(rel IN LISTS vantaro_page_files)
  list(APPEND vantaro_stage_relative_paths "${rel}")
  set(vantaro_stage_source_${rel} "${VANTARO_WEBUI_DIR}/${rel}")
endforeach()

file(GLOB vantaro_placeholders LIST_DIRECTORIES false RELATIVE "${CMAKE_CURRENT_LIST_DIR}/page-placeholders" CONFIGURE_DEPENDS
  "${CMAKE_CURRENT_LIST_DIR}/page-placeholders/*")

foreach(rel IN LISTS vantaro_placeholders)
  if(NOT rel IN_LIST vantaro_stage_relative_paths)
    message(STATUS "WebUI/${rel} is missing: embedding a stand-in")
    list(APPEND vantaro_stage_relative_paths "${rel}")
    set(vantaro_stage_source_${rel} "${CMAKE_CURRENT_LIST_DIR}/page-placeholders/${rel}")
  endif()
endforeach()

foreach(name IN ITEMS index.js check_native_interop.js)
  if(NOT EXISTS "${vantaro_juce_script_dir}/${name}")
    message(FATAL_ERROR "JUCE's web-view script ${vantaro_juce_script_dir}/${name} is missing")
  endif()
  list(APPEND vantaro_stage_relative_paths "juce/${name}")
  set(vantaro_stage_source_juce/${name} "${vantaro_juce_script_dir}/${name}")
endforeach()

# CMake's string sort compares bytes, the order the resource tables must have.
list(SORT vantaro_stage_relative_paths COMPARE STRING CASE SENSITIVE)

# Two files whose names map to one resource name would be renamed by the generator: refuse instead.
set(vantaro_resource_names)
foreach(rel IN LISTS vantaro_stage_relative_paths)
  get_filename_component(file_name "${rel}" NAME)
  string(REGEX REPLACE "[ .]" "_" resource_name "${file_name}")
  string(REGEX REPLACE "[^A-Za-z0-9_]" "" resource_name "${resource_name}")
  if(resource_name IN_LIST vantaro_resource_names OR resource_name MATCHES "^[0-9]")
    message(FATAL_ERROR "WebUI/${rel} gives the resource name '${resource_name}', which is taken or invalid")
  endif()
  list(APPEND vantaro_resource_names "${resource_name}")
endforeach()

set(vantaro_staged_files)

foreach(rel IN LISTS vantaro_stage_relative_paths)
  set(source "${vantaro_stage_source_${rel}}")
  set(staged "${vantaro_webui_stage}/${rel}")
  add_custom_command(OUTPUT "${staged}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${staged}"
    DEPENDS "${source}"
    COMMENT "Staging page file ${rel}"
    VERBATIM)
  list(APPEND vantaro_staged_files "${staged}")
endforeach()

juce_add_binary_data(VantaroWebUI SOURCES ${vantaro_staged_files})

# PUBLIC so the test programs that link Vantaro see BinaryData.h as well.
target_link_libraries(Vantaro PUBLIC VantaroWebUI)
