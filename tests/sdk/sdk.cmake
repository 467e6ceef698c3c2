# Tests of what release engineers use: qovo-mkstub, the installed SDK with its
# CMake package, its Debian package, and the reproducible demo product.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
if(NOT WIN32)
  # Needs no Windows build: every bad input is refused before one starts.
  add_test(NAME sdk.mkstub.RefusesBadInput
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check-mkstub-inputs.py
                   ${CMAKE_SOURCE_DIR}/tools/qovo-mkstub)
  # Real packages from wixl and msibuild, with msiinfo as the reference.
  add_test(NAME sdk.msiread.ReadsPackagesAsMsiinfo
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check-msiread.py ${CMAKE_SOURCE_DIR}
                   ${CMAKE_BINARY_DIR}/sdk-tests/msiread)
  # What the build reads from the MSIs: platform against word, hosts no MSI fits, hidden properties.
  add_test(NAME sdk.mkstub.ReadsThePackages
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check-mkstub-packages.py ${CMAKE_SOURCE_DIR}
                   ${CMAKE_BINARY_DIR}/sdk-tests/packages)
  add_test(NAME sdk.mkstub.DecodesThePictures
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check-mkstub-pictures.py
                   ${CMAKE_SOURCE_DIR}/tools/qovo-mkstub ${CMAKE_BINARY_DIR}/sdk-tests/pictures)
  return()
endif()
# The SDK carries the 32-bit stub's objects: its tests belong to the 32-bit
# configuration.
if(NOT TARGET QovoStub OR NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
  return()
endif()

set(work ${CMAKE_BINARY_DIR}/sdk-tests)
set(packages)
get_target_property(demo_packages qovo-demo-packages QOVO_PACKAGES)
foreach(p ${demo_packages})
  string(REGEX MATCH "^([a-z0-9]+)=(.*)$" _ ${p})
  string(TOUPPER ${CMAKE_MATCH_1} arch)
  if(arch STREQUAL "ANY")
    list(APPEND packages -DCAB=${CMAKE_MATCH_2})
  else()
    list(APPEND packages -DMSI_${arch}=${CMAKE_MATCH_2})
  endif()
endforeach()
find_program(OSSLSIGNCODE osslsigncode REQUIRED)
find_program(LINTIAN lintian REQUIRED)
set(common -DBUILD=${CMAKE_BINARY_DIR} -DWINE_RUN=${CMAKE_CROSSCOMPILING_EMULATOR} ${packages}
    -DCERT=${QOVO_ASSETS_DIR}/demo-cert.der)

add_test(NAME sdk.install.ExampleBuildsAndRuns
         COMMAND ${CMAKE_COMMAND} ${common} -DWORK=${work}/example -DEXAMPLE=${CMAKE_SOURCE_DIR}/examples/own-product
                 -DSIGN_KEY=${QOVO_ASSETS_DIR}/demo-key.pem -DSIGN_CERT=${QOVO_ASSETS_DIR}/demo-cert.pem
                 -DOSSLSIGNCODE=${OSSLSIGNCODE} -P ${CMAKE_CURRENT_LIST_DIR}/check-example.cmake)
# No stub runs here, so it needs no lock.
get_target_property(demo_packages qovo-demo-packages QOVO_PACKAGES)
list(GET demo_packages 0 first_msi)
string(REGEX REPLACE "^[^=]*=" "" first_msi "${first_msi}")
add_test(NAME sdk.install.AddStubRefusesBadInput
         COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DWORK=${work}/add-stub
                 -DPROJECT=${CMAKE_CURRENT_LIST_DIR}/add-stub -DMSI=${first_msi} -DCERT=${QOVO_ASSETS_DIR}/demo-cert.der
                 -DSIGN_KEY=${QOVO_ASSETS_DIR}/demo-key.pem -DSIGN_CERT=${QOVO_ASSETS_DIR}/demo-cert.pem
                 -P ${CMAKE_CURRENT_LIST_DIR}/check-add-stub.cmake)
set_tests_properties(sdk.install.AddStubRefusesBadInput PROPERTIES TIMEOUT 300)
add_test(NAME sdk.mkstub.ValuesArriveAsGiven
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check-mkstub-values.py ${CMAKE_BINARY_DIR}
                 ${work}/values ${first_msi} ${QOVO_ASSETS_DIR}/demo-cert.der ${QOVO_ASSETS_DIR}/demo-key.pem
                 ${QOVO_ASSETS_DIR}/demo-cert.pem)
set_tests_properties(sdk.mkstub.ValuesArriveAsGiven PROPERTIES TIMEOUT 600)
# The demo build keeps its stub before signing: the packer must give the same
# bytes from the same inputs.
set(same_as)
get_target_property(sign_cert QovoStub QOVO_SIGN_CERT)
if(NOT QOVO_PACKAGES AND NOT QOVO_SPLASH AND NOT QOVO_ICON AND NOT QOVO_CERT AND sign_cert)
  set(same_as -DSAME_AS=${QOVO_STUB_DIR}/QovoStub-unsigned.exe)
endif()
add_test(NAME sdk.deb.MkstubFromScratchRoot
         COMMAND ${CMAKE_COMMAND} ${common} -DWORK=${work}/deb -DCPACK=${CMAKE_CPACK_COMMAND} -DLINTIAN=${LINTIAN}
                 -DVERSION=${QOVO_VERSION} ${same_as} -P ${CMAKE_CURRENT_LIST_DIR}/check-deb.cmake)
# Both start a stub, which holds the installer's single-instance mutex.
set_tests_properties(sdk.install.ExampleBuildsAndRuns sdk.deb.MkstubFromScratchRoot PROPERTIES
                     TIMEOUT 600 RESOURCE_LOCK qovostub FIXTURES_REQUIRED wine-prefix LABELS wine)
add_test(NAME sdk.demo.PackagesReproducible
         COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DBUILD=${CMAKE_BINARY_DIR} -DWORK=${work}/demo-repro
                 -P ${CMAKE_CURRENT_LIST_DIR}/check-demo-repro.cmake)
set_tests_properties(sdk.demo.PackagesReproducible PROPERTIES TIMEOUT 600)

# The setup summary for deployment tools, from qovo_add_stub() and from
# qovo-mkstub; the stub is signed, so its summary must describe the signed file.
qovo_add_stub(stub-summary PACKAGES ${demo_packages} VERSION 3.1.4.15 SUMMARY ${QOVO_STUB_DIR}/stub-summary.json
              SIGN_KEY ${QOVO_ASSETS_DIR}/demo-key.pem SIGN_CERT ${QOVO_ASSETS_DIR}/demo-cert.pem)
add_test(NAME sdk.summary.AddStubDescribesTheSetup
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check-summary.py ${QOVO_STUB_DIR}/stub-summary.json
                 $<TARGET_FILE:stub-summary> 3.1.4.15 ${demo_packages})
add_test(NAME sdk.summary.MkstubDescribesTheSetup
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check-summary.py --mkstub
                 ${CMAKE_SOURCE_DIR}/tools/qovo-mkstub ${work}/summary ${QOVO_ASSETS_DIR}/demo-cert.der 3.1.4.15
                 ${demo_packages})
set_tests_properties(sdk.summary.MkstubDescribesTheSetup PROPERTIES TIMEOUT 600)
