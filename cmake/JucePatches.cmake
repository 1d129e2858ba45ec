# Refuses a JUCE tree that lacks one of the project's mends in scripts/juce-patches/: without them the
# XML parser's termination, the UTF-8 checks and the X11 embedding fix would be gone without a word.
# A mend is in when it reverses cleanly. Included by the top CMakeLists.txt, or run on its own:
#   cmake -DJUCE_DIR=<tree> -DPATCH_DIR=<folder of .patch files> -P cmake/JucePatches.cmake
function(vantaro_require_juce_patches juce_dir patch_dir)
  find_program(VANTARO_PATCH_PROGRAM patch)
  if(NOT VANTARO_PATCH_PROGRAM)
    message(FATAL_ERROR "The program 'patch' is needed to check the JUCE tree: run scripts/setup.sh")
  endif()
  file(GLOB fixes LIST_DIRECTORIES false "${patch_dir}/*.patch")
  list(SORT fixes)
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    # Checked again when a patch comes, goes or changes, or the tree is unpacked afresh.
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch_dir}" ${fixes})
    if(EXISTS "${juce_dir}/.juce-patches")
      set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${juce_dir}/.juce-patches")
    endif()
  endif()
  foreach(fix IN LISTS fixes)
    execute_process(
      COMMAND "${VANTARO_PATCH_PROGRAM}" -d "${juce_dir}" -p1 -R -f -s --dry-run -i "${fix}"
      RESULT_VARIABLE missing OUTPUT_QUIET ERROR_QUIET)
    if(NOT missing EQUAL 0)
      get_filename_component(name "${fix}" NAME)
      message(FATAL_ERROR
        "The JUCE tree at ${juce_dir} lacks the project's patch ${name}.\n"
        "Get a patched tree by running scripts/setup.sh (it unpacks JUCE into .deps/juce with every patch), "
        "or apply each of scripts/juce-patches/*.patch to this tree in order (patch -p1 -d <tree> < file).")
    endif()
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  vantaro_require_juce_patches("${JUCE_DIR}" "${PATCH_DIR}")
endif()
