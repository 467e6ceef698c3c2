# The tamper race: a racer program of the same user attacks every file and
# directory a stub run makes, QOVO_RACE_RUNS times per kind of run. More
# runs: configure with -DQOVO_RACE_RUNS=200, or set QOVO_RACE_RUNS in the
# environment of one ctest run (ctest -R e2e.race).
set(QOVO_RACE_RUNS 10 CACHE STRING "Stub runs per kind of run in the tamper race test")
set(fx ${QOVO_E2E_OUT}/fixtures)
file(MAKE_DIRECTORY ${fx}/race-substitute)
# The substitute installs a product of another code with another payload:
# if it ever reaches the Windows Installer, the product shows it.
file(CONFIGURE OUTPUT ${fx}/race-substitute/payload.txt CONTENT "Installed from a substituted package.\n")
# wixl takes file sources relative to the .wxs only.
file(RELATIVE_PATH substitute_dir ${QOVO_E2E_FIXTURES} ${fx}/race-substitute)
qovo_msi(OUTPUT ${fx}/RaceOrig.msi WXS ${QOVO_E2E_FIXTURES}/fixture.wxs ARCH x64
  DEFINES ProductCode=1e5b9c40-1111-4a00-8000-000000000021 ComponentGuid=1e5b9c40-1111-4a00-8000-000000000121
          Name=RaceOrig Allow=1 Reboot=0 FilesDir=.
  DEPENDS ${QOVO_E2E_FIXTURES}/payload.txt)
qovo_msi(OUTPUT ${fx}/RaceSubstitute.msi WXS ${QOVO_E2E_FIXTURES}/fixture.wxs ARCH x64
  DEFINES ProductCode=1e5b9c40-1111-4a00-8000-000000000022 ComponentGuid=1e5b9c40-1111-4a00-8000-000000000122
          Name=RaceSubstitute Allow=1 Reboot=0 FilesDir=${substitute_dir}
  DEPENDS ${fx}/race-substitute/payload.txt)
add_custom_target(race-fixtures DEPENDS ${fx}/RaceOrig.msi ${fx}/RaceSubstitute.msi)
qovo_add_stub(stub-race PACKAGES amd64=${fx}/RaceOrig.msi)

add_executable(qovo-racer ${CMAKE_CURRENT_LIST_DIR}/racer/qovo-racer.cpp)
target_compile_options(qovo-racer PRIVATE -municode)
target_link_options(qovo-racer PRIVATE -municode)
target_link_libraries(qovo-racer PRIVATE pryx-test-program)

# The mover changes the way to a package once it is proven (a parent
# renamed, a link re-pointed).
add_executable(qovo-mover ${CMAKE_CURRENT_LIST_DIR}/racer/qovo-mover.cpp)
target_compile_options(qovo-mover PRIVATE -municode)
target_link_options(qovo-mover PRIVATE -municode)
target_link_libraries(qovo-mover PRIVATE pryx-test-program)

qovo_add_e2e(race SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst-race.cpp STUBS stub-race qovo-racer qovo-mover race-fixtures)
target_compile_definitions(e2e_race PRIVATE QOVO_RACE_RUNS=${QOVO_RACE_RUNS}
  QOVO_RACER="$<TARGET_FILE:qovo-racer>" QOVO_MOVER="$<TARGET_FILE:qovo-mover>" QOVO_RACE_ORIGINAL="${fx}/RaceOrig.msi"
  QOVO_RACE_SUBSTITUTE="${fx}/RaceSubstitute.msi" QOVO_RACE_PAYLOAD="${QOVO_E2E_FIXTURES}/payload.txt")
