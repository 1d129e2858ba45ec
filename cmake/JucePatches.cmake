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
  # The mends are taken out again on a scratch copy of the files they touch, last first: a mend that edits
  # lines an earlier one wrote reverses only once the later ones are out, so a dry run of each on the tree
  # itself would refuse a fully patched tree.
  set(touched "")
  foreach(fix IN LISTS fixes)
    file(STRINGS "${fix}" targets REGEX "^\\+\\+\\+ ")
    foreach(target IN LISTS targets)
      string(REGEX REPLACE "^\\+\\+\\+ [^/\t ]*/([^\t ]+).*$" "\\1" relative "${target}")
      list(APPEND touched "${relative}")
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES touched)
  execute_process(COMMAND mktemp -d OUTPUT_VARIABLE scratch OUTPUT_STRIP_TRAILING_WHITESPACE)
  foreach(relative IN LISTS touched)
    if(EXISTS "${juce_dir}/${relative}")
      get_filename_component(folder "${scratch}/${relative}" DIRECTORY)
      file(MAKE_DIRECTORY "${folder}")
      file(COPY_FILE "${juce_dir}/${relative}" "${scratch}/${relative}")
    endif()
  endforeach()
  set(reversed ${fixes})
  list(REVERSE reversed)
  set(lacking "")
  foreach(fix IN LISTS reversed)
    execute_process(
      COMMAND "${VANTARO_PATCH_PROGRAM}" -d "${scratch}" -p1 -R -f -s --no-backup-if-mismatch -r - -i "${fix}"
      RESULT_VARIABLE missing OUTPUT_QUIET ERROR_QUIET)
    if(NOT missing EQUAL 0)
      get_filename_component(lacking "${fix}" NAME)
      break()
    endif()
  endforeach()
  file(REMOVE_RECURSE "${scratch}")
  if(lacking)
    message(FATAL_ERROR
      "The JUCE tree at ${juce_dir} lacks the project's patch ${lacking}.\n"
      "Get a patched tree by running scripts/setup.sh (it unpacks JUCE into .deps/juce with every patch), "
      "or apply each of scripts/juce-patches/*.patch to this tree in order (patch -p1 -d <tree> < file).")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  vantaro_require_juce_patches("${JUCE_DIR}" "${PATCH_DIR}")
endif()
