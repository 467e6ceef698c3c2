# Fixture packages and stubs for the install, extraction and cleanup tests.
set(fx ${QOVO_E2E_OUT}/fixtures)
file(MAKE_DIRECTORY ${fx})

# qovo_fixture_msi(<name> <product-guid-tail> ALLOW 0|1 REBOOT 0|1)
function(qovo_fixture_msi name tail allow reboot)
  qovo_msi(OUTPUT ${fx}/${name}.msi WXS ${QOVO_E2E_FIXTURES}/fixture.wxs ARCH x64
    DEFINES ProductCode=1e5b9c40-1111-4a00-8000-0000000000${tail}
            ComponentGuid=1e5b9c40-1111-4a00-8000-0000000001${tail}
            Name=${name} Allow=${allow} Reboot=${reboot} FilesDir=.
    DEPENDS ${QOVO_E2E_FIXTURES}/payload.txt)
endfunction()
qovo_fixture_msi(Reboot 01 1 1)
qovo_fixture_msi(Fail 02 0 0)
qovo_fixture_msi(Later 03 1 0)
qovo_fixture_msi(Prop 04 1 0)
qovo_fixture_msi(Arm 05 1 0)

file(WRITE ${fx}/empty.cab "")
file(WRITE ${fx}/notes.txt "Neither a package nor a cabinet.\n")
file(WRITE ${fx}/data.cab "Bytes that stand in for a cabinet.\n")

qovo_add_stub(stub-reboot PACKAGES amd64=${fx}/Reboot.msi)
qovo_add_stub(stub-fail PACKAGES amd64=${fx}/Fail.msi amd64=${fx}/Later.msi)
qovo_add_stub(stub-prop PACKAGES amd64=${fx}/Prop.msi)
qovo_add_stub(stub-otherarch PACKAGES arm64=${fx}/Arm.msi)
qovo_add_stub(stub-badcount PACKAGES any=${fx}/data.cab MKSTUBRES_ARGS --test-manifest-count 3)
qovo_add_stub(stub-empty PACKAGES any=${fx}/empty.cab MKSTUBRES_ARGS --test-allow-empty)
qovo_add_stub(stub-suffix PACKAGES any=${fx}/notes.txt)
# The demo product for the logging run, which keeps its directory (the log
# is in it): the cleanup's waits cut short, since how long the cleanup
# retries is CleanupRetriesAHeldFileThenReports' subject.
get_target_property(demo_packages qovo-demo-packages QOVO_PACKAGES)
qovo_add_stub(stub-logging PACKAGES ${demo_packages} MKSTUBRES_ARGS --test-cleanup-wait-max 20)

# The demo product in an image that loads above 2 GiB, where only a
# large-address-aware program may be: every address the extraction uses
# (the image, its resources) has the top bit set.
qovo_add_stub(stub-high PACKAGES ${demo_packages})
target_link_options(stub-high PRIVATE -Wl,--image-base,0xa0000000)

qovo_add_e2e(install SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst-install.cpp
  STUBS stub-reboot stub-fail stub-prop stub-otherarch stub-badcount stub-empty stub-suffix stub-logging stub-high
  LOCKS qovostub)

# The same suite on a 32-bit Windows: a prefix of its own made with
# WINEARCH=win32, where the Win32Host tests run (and nowhere else). Its own
# Wine server makes it independent of the other end-to-end tests.
# A 64-bit build has no place there: its main test skips those cases.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  pryx_gtest_shard(e2e_install win32 FILTER "Win32Host.*" PROPERTIES RESOURCE_LOCK qovostub-win32 RESOURCE_LOCK display
    ENVIRONMENT "QOVO_BUILD_DIR=${CMAKE_BINARY_DIR}"
    ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix32" ENVIRONMENT WINEARCH=win32
    ENVIRONMENT QOVO_EXPECT_X86_HOST=1)
endif()
