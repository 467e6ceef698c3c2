# The SDK that `cmake --install` of the Windows configuration installs, and
# its Debian package (`cpack -G DEB`): the runtime libraries, the installer's
# objects, the resource generator, the default artwork, the toolchain file,
# qovo-mkstub and the CMake package QovoStub (QovoStubConfig.cmake).
#
# Layout under the prefix:
#   bin/qovo-mkstub
#   include/pryx/...                 the runtime's public headers
#   include/qovostub/                what generated stub sources include
#   lib/qovostub/                    libpryx.a, libpryx-nocrt.a, objects/
#   share/qovostub/                  manifest, icon, splash picture
#   share/qovostub/cmake/            the package, qovo_add_stub(), toolchain file, signing script
#   share/qovostub/tools/            mkstubres.py, msiread.py, wine-run.sh
#   share/man/man1/qovo-mkstub.1.gz
#   share/doc/qovostub-sdk/          copyright, changelog.gz
# Everything comes from the targets' own properties, so where their sources
# live does not matter here.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The SDK's version is qovo-mkstub's, written once in the script.
file(STRINGS ${CMAKE_SOURCE_DIR}/tools/qovo-mkstub version_line REGEX "^VERSION = \"[0-9]+\\.[0-9]+\\.[0-9]+\"$")
string(REGEX REPLACE "^VERSION = \"(.*)\"$" "\\1" QOVO_SDK_VERSION "${version_line}")
if(NOT QOVO_SDK_VERSION)
  message(FATAL_ERROR "tools/qovo-mkstub has no VERSION = \"A.B.C\" line")
endif()
set(sdk_lib ${CMAKE_INSTALL_LIBDIR}/qovostub)
set(sdk_share ${CMAKE_INSTALL_DATADIR}/qovostub)
set(sdk_gen ${CMAKE_BINARY_DIR}/sdk)

# Libraries and the runtime's public headers.
install(FILES $<TARGET_FILE:qovo-installer> $<TARGET_FILE:pryx> $<TARGET_FILE:pryx-nocrt> DESTINATION ${sdk_lib})
get_target_property(pryx_includes pryx INTERFACE_INCLUDE_DIRECTORIES)
foreach(dir ${pryx_includes})
  # Keep what the build tree sees; the installed package points at include/.
  string(REGEX REPLACE "^\\$<BUILD_INTERFACE:(.*)>$" "\\1" dir "${dir}")
  if(dir MATCHES "^\\$<INSTALL_INTERFACE:")
    continue()
  endif()
  install(DIRECTORY ${dir}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")
endforeach()

# The objects every stub links besides the installer library, as they are
# in the build tree; the list goes into the package (which uses only their
# names) so that it links them in the same order.
install(FILES $<TARGET_OBJECTS:qovo-stub-entry> DESTINATION ${sdk_lib}/objects)
file(GENERATE OUTPUT ${sdk_gen}/QovoStubObjects.cmake CONTENT
"# Generated: the stub's own objects in link order.
set(_QOVO_OBJECTS \"$<JOIN:$<TARGET_OBJECTS:qovo-stub-entry>,;>\")
")

# How the stub is compiled and linked here, so that a stub built from the
# SDK is built the same way.
file(GENERATE OUTPUT ${sdk_gen}/QovoStubFlags.cmake CONTENT
"# Generated: compile and link settings of QovoStub.exe.
set(_QOVO_COMPILE_OPTIONS \"$<JOIN:$<TARGET_PROPERTY:QovoStub,COMPILE_OPTIONS>,;>\")
set(_QOVO_COMPILE_DEFINITIONS \"$<JOIN:$<TARGET_PROPERTY:QovoStub,COMPILE_DEFINITIONS>,;>\")
set(_QOVO_LINK_OPTIONS \"$<JOIN:$<FILTER:$<TARGET_PROPERTY:QovoStub,LINK_OPTIONS>,EXCLUDE,-Map=>,;>\")
set(_QOVO_CXX_STANDARD ${CMAKE_CXX_STANDARD})
")

configure_file(${CMAKE_SOURCE_DIR}/cmake/QovoStubConfig.cmake.in ${sdk_gen}/QovoStubConfig.cmake @ONLY)
write_basic_package_version_file(${sdk_gen}/QovoStubConfigVersion.cmake
  VERSION ${QOVO_SDK_VERSION} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${sdk_gen}/QovoStubConfig.cmake ${sdk_gen}/QovoStubConfigVersion.cmake
              ${sdk_gen}/QovoStubObjects.cmake ${sdk_gen}/QovoStubFlags.cmake
              ${CMAKE_SOURCE_DIR}/cmake/toolchain-i686-mingw.cmake ${CMAKE_SOURCE_DIR}/cmake/QovoSign.cmake
              ${CMAKE_SOURCE_DIR}/cmake/QovoAddStub.cmake
        DESTINATION ${sdk_share}/cmake)

# The build data that generated stub sources include, and the package
# container's layout, which the resource generator reads.
install(FILES ${QOVO_INSTALLER_COMMON_DIR}/QovoStubBuildData.h ${QOVO_INSTALLER_COMMON_DIR}/QovoStubPackages.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qovostub)
install(FILES ${QOVO_INSTALLER_ENTRY_DIR}/QovoStub.manifest ${QOVO_ASSETS_DIR}/QovoStub.ico ${QOVO_ASSETS_DIR}/splash.png
        DESTINATION ${sdk_share})
install(PROGRAMS ${CMAKE_SOURCE_DIR}/tools/mkstubres.py ${CMAKE_SOURCE_DIR}/tools/pealign.py
                 ${CMAKE_SOURCE_DIR}/tools/msiread.py ${CMAKE_SOURCE_DIR}/tools/wine-run.sh
        DESTINATION ${sdk_share}/tools)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/tools/qovo-mkstub DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page, the copyright and the changelog, compressed the way Debian
# wants them (without a name or time, so the bytes stay the same).
configure_file(${CMAKE_SOURCE_DIR}/tools/qovo-mkstub.1.in ${sdk_gen}/qovo-mkstub.1 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/tools/debian/changelog ${sdk_gen}/changelog COPYONLY)
add_custom_command(OUTPUT ${sdk_gen}/qovo-mkstub.1.gz ${sdk_gen}/changelog.gz
  COMMAND gzip -9 -n -k -f ${sdk_gen}/qovo-mkstub.1 ${sdk_gen}/changelog
  DEPENDS ${sdk_gen}/qovo-mkstub.1 ${sdk_gen}/changelog
  COMMENT "Compressing the manual page and the changelog" VERBATIM)
add_custom_target(qovo-sdk-docs ALL DEPENDS ${sdk_gen}/qovo-mkstub.1.gz ${sdk_gen}/changelog.gz)
set(sdk_doc ${CMAKE_INSTALL_DATADIR}/doc/qovostub-sdk)
install(FILES ${sdk_gen}/qovo-mkstub.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/tools/debian/copyright ${sdk_gen}/changelog.gz DESTINATION ${sdk_doc})
install(FILES ${CMAKE_SOURCE_DIR}/tools/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME qovostub-sdk)

# What `cmake --install` needs built; `cmake --build <dir> --target qovo-sdk`.
add_custom_target(qovo-sdk)
add_dependencies(qovo-sdk pryx pryx-nocrt qovo-installer qovo-stub-entry qovo-stub-inputs qovo-sdk-docs)

# The Debian package of the SDK.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qovostub-sdk)
set(CPACK_PACKAGE_VERSION ${QOVO_SDK_VERSION})
set(CPACK_PACKAGE_VENDOR Qovolane)
set(CPACK_PACKAGE_CONTACT "Qovolane release engineering <release@qovolane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "SDK to build QovoStub.exe setup programs around MSI packages")
set(CPACK_PACKAGE_DESCRIPTION "qovo-mkstub and the CMake package QovoStub build a self-contained 32-bit\nWindows setup program around a product's MSI packages, on Linux.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "g++-mingw-w64-i686, binutils-mingw-w64-i686, mingw-w64-i686-dev, python3, cmake (>= 3.25), ninja-build")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "osslsigncode, openssl")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wine")
include(CPack)
