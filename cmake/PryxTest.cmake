# Registering GoogleTest programs with ctest: one ctest test per program,
# run in one process by pryx-gtest-run.py, which prints every failing case
# by name. Under Wine that is one Wine process per program instead of one
# per case. `ctest -R <prefix>.<program>` picks a program; the cases of a
# program are listed by the program itself (--gtest_list_tests).

set(PRYX_GTEST_RUN ${CMAKE_CURRENT_LIST_DIR}/pryx-gtest-run.py)

# Under Wine every test program needs the build's prefix: made (or found)
# and its server started by a test of its own that the others wait for,
# inside the X display the tests run in.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME wine.prefix COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} cmd /c exit 0)
  set_tests_properties(wine.prefix PROPERTIES FIXTURES_SETUP wine-prefix TIMEOUT 600)
endif()

# pryx_add_gtest(<target> NAME <test> [PROPERTIES <ctest property> <value>...])
# A list property (ENVIRONMENT, RESOURCE_LOCK, LABELS, ...) is given once
# per entry: ENVIRONMENT A=1 ENVIRONMENT B=2.
# Registers the program <target> as the ctest test <test>. The test is
# added when the directory has been read, so that shards declared later in
# the same directory (pryx_gtest_shard) are taken out of it.
function(pryx_add_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 G "" "NAME" "PROPERTIES")
  set_target_properties(${target} PROPERTIES PRYX_GTEST_NAME ${G_NAME} PRYX_GTEST_PROPERTIES "${G_PROPERTIES}")
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _pryx_register_gtest [[${target}]])")
endfunction()

# pryx_gtest_shard(<target> <suffix> FILTER <positive gtest filter> [PROPERTIES ...])
# Runs the cases that FILTER selects as a test of their own,
# <test>.<suffix>, with PROPERTIES of their own (an environment that the
# other cases must not see, or a long group that should run beside the
# rest). The program's main test runs all other cases.
function(pryx_gtest_shard target suffix)
  cmake_parse_arguments(PARSE_ARGV 2 S "" "FILTER" "PROPERTIES")
  if(NOT S_FILTER OR S_FILTER MATCHES "-")
    message(FATAL_ERROR "pryx_gtest_shard(${target} ${suffix}): FILTER takes positive patterns only")
  endif()
  set_property(TARGET ${target} APPEND PROPERTY PRYX_GTEST_SHARDS ${suffix})
  set_target_properties(${target} PROPERTIES PRYX_GTEST_SHARD_${suffix}_FILTER "${S_FILTER}"
                                             PRYX_GTEST_SHARD_${suffix}_PROPERTIES "${S_PROPERTIES}")
endfunction()

# pryx_gtest_split(<target> <count>)
# Runs the program's main test as <count> tests, <test>.part1 to
# <test>.part<count>, each with a share of the cases (GoogleTest's own
# sharding): for a program whose cases take long enough to keep one
# process busy while the rest of the run is done.
function(pryx_gtest_split target count)
  set_target_properties(${target} PROPERTIES PRYX_GTEST_SPLIT ${count})
endfunction()

# Sets the ctest properties given as key-value pairs in props: the list
# properties add one entry per pair, the others are set. With fReplace, a
# list property given in props first loses what it had.
function(_pryx_set_test_props name props fReplace)
  set(seen)
  while(props)
    list(POP_FRONT props key value)
    if(key MATCHES "^(ENVIRONMENT|ENVIRONMENT_MODIFICATION|RESOURCE_LOCK|LABELS|FIXTURES_REQUIRED|FIXTURES_SETUP|FIXTURES_CLEANUP|DEPENDS)$")
      if(fReplace AND NOT key IN_LIST seen)
        set_property(TEST ${name} PROPERTY ${key} "")
        list(APPEND seen ${key})
      endif()
      # One entry, even with a ';' in it (escaped or not on the way here).
      string(REPLACE "\\;" ";" value "${value}")
      string(REPLACE ";" "\\;" value "${value}")
      set_property(TEST ${name} APPEND PROPERTY ${key} "${value}")
    else()
      set_property(TEST ${name} PROPERTY ${key} "${value}")
    endif()
  endwhile()
endfunction()

# One ctest test that runs the program through the driver: the cases that
# filter selects (all when empty), with the program's properties and then
# those of the test itself (extra), which replace them.
function(_pryx_add_gtest_run target name filter props extra)
  set(cmd ${Python3_EXECUTABLE} ${PRYX_GTEST_RUN} --report ${CMAKE_CURRENT_BINARY_DIR}/gtest-reports/${name}.json)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    list(APPEND cmd --windows-path -- ${CMAKE_CROSSCOMPILING_EMULATOR})
  else()
    list(APPEND cmd --)
  endif()
  list(APPEND cmd $<TARGET_FILE:${target}>)
  if(filter)
    list(APPEND cmd --gtest_filter=${filter})
  endif()
  add_test(NAME ${name} COMMAND ${cmd})
  # Long enough for the slowest program under a loaded machine; a case that
  # hangs still ends the run.
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine-prefix)
  endif()
  _pryx_set_test_props(${name} "${props}" FALSE)
  _pryx_set_test_props(${name} "${extra}" TRUE)
endfunction()

function(_pryx_register_gtest target)
  get_target_property(name ${target} PRYX_GTEST_NAME)
  get_target_property(props ${target} PRYX_GTEST_PROPERTIES)
  get_target_property(shards ${target} PRYX_GTEST_SHARDS)
  set(excluded)
  if(shards)
    foreach(s ${shards})
      get_target_property(filter ${target} PRYX_GTEST_SHARD_${s}_FILTER)
      get_target_property(sprops ${target} PRYX_GTEST_SHARD_${s}_PROPERTIES)
      _pryx_add_gtest_run(${target} ${name}.${s} "${filter}" "${props}" "${sprops}")
      list(APPEND excluded ${filter})
    endforeach()
    list(JOIN excluded ":" excluded)
    set(excluded "-${excluded}")
  endif()
  get_target_property(count ${target} PRYX_GTEST_SPLIT)
  if(NOT count)
    _pryx_add_gtest_run(${target} ${name} "${excluded}" "${props}" "")
    return()
  endif()
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    math(EXPR part "${i} + 1")
    _pryx_add_gtest_run(${target} ${name}.part${part} "${excluded}" "${props}"
      "ENVIRONMENT_MODIFICATION;GTEST_TOTAL_SHARDS=set:${count};ENVIRONMENT_MODIFICATION;GTEST_SHARD_INDEX=set:${i}")
  endforeach()
endfunction()

# pryx_add_test_dir(<prefix> <glob> LIBS <libraries>... [PROPERTIES ...])
# One test program per source file matching <glob>, named
# <prefix>_<file name>, linking LIBS, registered as <prefix>.<file name>.
function(pryx_add_test_dir prefix glob)
  cmake_parse_arguments(PARSE_ARGV 2 T "" "" "LIBS;PROPERTIES")
  file(GLOB srcs CONFIGURE_DEPENDS ${glob})
  foreach(src ${srcs})
    get_filename_component(name ${src} NAME_WE)
    set(tgt ${prefix}_${name})
    add_executable(${tgt} ${src})
    target_link_libraries(${tgt} PRIVATE pryx-test-program ${T_LIBS})
    pryx_add_gtest(${tgt} NAME ${prefix}.${name} PROPERTIES ${T_PROPERTIES})
  endforeach()
endfunction()
