# qovo_add_stub() of the installed SDK refuses bad input when the project is
# configured, with the one line that qovo-mkstub gives, and no value given to
# it runs as CMake code (a build follows whenever a configuration passes, so
# that an injected command would run and leave its canary).
#   cmake -DBUILD=<win build> -DPROJECT=<tests/sdk/add-stub> -DWORK=<dir> -DMSI=<msi> -DCERT=<der>
#         -DSIGN_KEY=<pem> -DSIGN_CERT=<pem> -P check-add-stub.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/sdk-util.cmake)
file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
sdk_run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
set(in ${WORK}/in)
file(MAKE_DIRECTORY ${in})
file(COPY_FILE ${MSI} ${in}/good.msi)
file(COPY_FILE ${MSI} ${in}/NUL.msi)
file(WRITE ${in}/text.msi "a text file that calls itself a package\n")
file(COPY_FILE ${MSI} ${in}/other.msi)
file(COPY_FILE ${CERT} ${in}/evil.der)
file(WRITE ${in}/identity.txt "PRODUCT_NAME=Acme\n")
set(canary ${WORK}/canary)
string(ASCII 10 nl)
set(run "${nl}file(TOUCH ${canary})${nl}#")

# what | arguments after PACKAGES any=good.msi CERT, '!' between them | text of the refusal
# ({rb} stands for ']', which would end CMake's list splitting here; a value
# with one comes last in its case for the same reason; {sc} stands for ';')
set(list_syntax "holds a '{sc}', '[' or ']', which the build cannot pass on")
set(cases
  "list in PRODUCT_NAME adding a certificate|PRODUCT_NAME!Acme{sc}CERT{sc}${in}/evil.der|product name 'Acme{sc}CERT{sc}${in}/evil.der' ${list_syntax}"
  "list in PRODUCT_NAME adding a package|PRODUCT_NAME!Acme{sc}PACKAGES{sc}amd64=${in}/other.msi|product name 'Acme{sc}PACKAGES{sc}amd64=${in}/other.msi' ${list_syntax}"
  "list in TITLE reaching the generator's knobs|TITLE!Acme Setup{sc}MKSTUBRES_ARGS{sc}--test-manifest-count{sc}0|title 'Acme Setup{sc}MKSTUBRES_ARGS{sc}--test-manifest-count{sc}0' ${list_syntax}"
  "list in a package adding a certificate|PACKAGES!any=${in}/other.msi{sc}CERT{sc}${in}/evil.der|path '${in}/other.msi{sc}CERT{sc}${in}/evil.der' ${list_syntax}"
  "keyword as PRODUCT_NAME|PRODUCT_NAME!OUTPUT!${WORK}/Other.exe|PRODUCT_NAME has no value"
  "list in OUTPUT|OUTPUT!${WORK}/a{sc}b.exe|path '${WORK}/a{sc}b.exe' ${list_syntax}"
  "list in MKSTUBRES_ARGS|MKSTUBRES_ARGS!--test-allow-empty{sc}--test-manifest-count{sc}0|MKSTUBRES_ARGS value '--test-allow-empty{sc}--test-manifest-count{sc}0' ${list_syntax}"
  "identity both in arguments and in a file|IDENTITY_FILE!${in}/identity.txt!TITLE!Acme|TITLE and IDENTITY_FILE do not go together"
  "command in SIGN_TIME|SIGN_KEY!${SIGN_KEY}!SIGN_CERT!${SIGN_CERT}!SIGN_TIME!1\")${run}|is not a Unix time"
  "command in SIGN_KEY|SIGN_CERT!${SIGN_CERT}!SIGN_KEY!${in}/k{rb}=={rb})${run}.pem|holds a control character"
  "command in SIGN_CERT|SIGN_KEY!${SIGN_KEY}!SIGN_CERT!${in}/c\")${run}.pem|holds a control character"
  "missing package|PACKAGES!any=${in}/none.msi|package file '${in}/none.msi' does not exist"
  "wrong architecture word|PACKAGES!ia64=${in}/good.msi|ARCH one of any, x86, amd64, arm64"
  "platform that does not fit its word|PACKAGES!x86=${MSI}|which does not fit its architecture word 'x86'"
  "device name|PACKAGES!any=${in}/NUL.msi|is a Windows device name"
  "text file named .msi|PACKAGES!any=${in}/text.msi|is not a Windows Installer package"
  "command in TITLE|TITLE!Zentro\")${run}|TITLE holds a line break"
  "tab in PRODUCT_NAME|PRODUCT_NAME!Zen\ttro|product name 'Zen\\ttro' holds a control character"
  "backslash in MUTEX_NAME|MUTEX_NAME!Zentro\\Setup|holds a backslash other than after Global or Local")
# One failure a line (a list would split the texts at their ';').
set(failures "")
foreach(c IN LISTS cases)
  string(REGEX MATCH "^([^|]*)\\|(.*)\\|([^|]*)$" _ "${c}")
  set(what "${CMAKE_MATCH_1}")
  set(args "${CMAKE_MATCH_2}")
  set(expected "${CMAKE_MATCH_3}")
  # A later PACKAGES adds to the first one.
  string(ASCII 31 separator)
  string(REPLACE "!" "${separator}" args "PACKAGES!any=${in}/good.msi!CERT!${CERT}!${args}")
  string(REPLACE "{rb}" "]" args "${args}")
  string(REPLACE "{sc}" ";" args "${args}")
  string(REPLACE "{sc}" ";" expected "${expected}")
  file(WRITE ${WORK}/args "${args}")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${PROJECT} -B ${WORK}/build -G Ninja -Wno-dev
                          -DCMAKE_TOOLCHAIN_FILE=${prefix}/share/qovostub/cmake/toolchain-i686-mingw.cmake
                          -DCMAKE_PREFIX_PATH=${prefix} -DSTUB_ARGS_FILE=${WORK}/args
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(rc EQUAL 0)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build OUTPUT_QUIET ERROR_QUIET)
  endif()
  string(REGEX REPLACE "[ \n]+" " " err "${err}")
  if(EXISTS ${canary})
    string(APPEND failures "\n${what}: a value ran as CMake code (the canary was made)")
    file(REMOVE ${canary})
  elseif(rc EQUAL 0)
    string(APPEND failures "\n${what}: the configuration passed")
  else()
    string(FIND "${err}" "qovo_add_stub(Checked): " at_fn)
    string(FIND "${err}" "${expected}" at_text)
    if(at_fn EQUAL -1 OR at_text EQUAL -1)
      string(APPEND failures "\n${what}: the refusal does not say '${expected}': ${err}")
    endif()
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
file(REMOVE_RECURSE ${WORK})
