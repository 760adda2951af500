# Build speed: ccache when present, batched ("unity") compilation of the libraries, and one
# precompiled header for the tests. See CONTRIBUTING.md, "Build speed".

# --- ccache ---------------------------------------------------------------------------------
# Used when installed, unless a launcher was given on the command line. The settings make a
# fresh clone in another folder hit the same cache: paths under the source tree are hashed
# relative to the build folder (base dir), the build folder itself is not hashed although we
# compile with debug information (no hash dir), and the precompiled header is cacheable
# (sloppiness). Debug information of a cached object may name the folder it was first built in.
option(SHD_CCACHE "Compile through ccache when it is installed" ON)
if(SHD_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(SHD_CCACHE_PROGRAM ccache)
  if(SHD_CCACHE_PROGRAM)
    set(_shd_launcher ${CMAKE_COMMAND} -E env
        CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
        CCACHE_NOHASHDIR=1
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${SHD_CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_shd_launcher})
    set(CMAKE_C_COMPILER_LAUNCHER ${_shd_launcher})
    message(STATUS "Compiling through ${SHD_CCACHE_PROGRAM}")
  endif()
endif()

# --- unity build of the libraries ---------------------------------------------------------------
# CMake's own UNITY_BUILD writes absolute paths into its batch files, which defeats the shared
# cache for a clone in another folder; these batch files include each source by its path below
# the project root instead. A batch holds up to SHD_UNITY_BATCH_SIZE .cpp files of ONE folder, so
# a file added in one folder reshuffles only that folder's batches.
option(SHD_UNITY_BUILD "Compile the libraries in batches of .cpp files" ON)
set(SHD_UNITY_BATCH_SIZE 8 CACHE STRING "Most .cpp files of one folder compiled as one batch")

# shd_unity_build(<target>)
# Call after all sources of <target> are added. A source with the property
# SKIP_UNITY_BUILD_INCLUSION set (set_source_files_properties(x.cpp PROPERTIES
# SKIP_UNITY_BUILD_INCLUSION ON)) is compiled on its own.
function(shd_unity_build target)
  if(NOT SHD_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(srcdir ${target} SOURCE_DIR)
  set(dirs "")
  foreach(src IN LISTS sources)
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(abs "${src}" ABSOLUTE BASE_DIR "${srcdir}")
    get_source_file_property(skip "${abs}" SKIP_UNITY_BUILD_INCLUSION)
    if(skip OR NOT abs MATCHES "^${PROJECT_SOURCE_DIR}/")
      continue()
    endif()
    get_filename_component(dir "${abs}" DIRECTORY)
    file(RELATIVE_PATH reldir "${PROJECT_SOURCE_DIR}" "${dir}")
    string(MAKE_C_IDENTIFIER "${reldir}" key)
    list(APPEND dirs ${key})
    list(APPEND files_${key} "${abs}")
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  set(outdir "${CMAKE_CURRENT_BINARY_DIR}/unity_${target}")
  set(batches "")
  foreach(key IN LISTS dirs)
    list(SORT files_${key})
    set(n 0)
    set(i 0)
    set(text "")
    foreach(abs IN LISTS files_${key})
      file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${abs}")
      string(APPEND text "#include \"${rel}\"\n")
      set_source_files_properties("${abs}" TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
      math(EXPR i "${i} + 1")
      if(i EQUAL SHD_UNITY_BATCH_SIZE)
        list(APPEND batches "${key}_${n}")
        set(text_${key}_${n} "${text}")
        math(EXPR n "${n} + 1")
        set(i 0)
        set(text "")
      endif()
    endforeach()
    if(NOT text STREQUAL "")
      list(APPEND batches "${key}_${n}")
      set(text_${key}_${n} "${text}")
    endif()
  endforeach()
  set(generated "")
  foreach(b IN LISTS batches)
    # Written only when it changes, so an unchanged batch is not recompiled.
    file(CONFIGURE OUTPUT "${outdir}/${b}.cpp"
         CONTENT "// Generated batch: edit CMakeLists or the sources, not this file.\n${text_${b}}")
    list(APPEND generated "${outdir}/${b}.cpp")
  endforeach()
  target_sources(${target} PRIVATE ${generated})
  set_source_files_properties(${generated} TARGET_DIRECTORY ${target} PROPERTIES SKIP_AUTOGEN ON)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# --- linker -------------------------------------------------------------------------------------
# Some ninety executables link the same large static libraries with debug information; LLVM's
# linker does that in about a third of the time of the default one (scripts/setup-deps installs it).
option(SHD_LLD "Link with lld when it is installed" ON)
if(SHD_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" SHD_HAS_LLD)
  if(SHD_HAS_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
