# Certificate step. The cabinet-only stub (also used by the customisation,
# lazy-binding and splash tests) installs nothing, so its runs need no
# Windows Installer and no answers to its UI.
set(fx ${QOVO_E2E_OUT}/fixtures)
file(MAKE_DIRECTORY ${fx})
file(CONFIGURE OUTPUT ${fx}/plain.cab CONTENT "Bytes that stand in for a cabinet.\n")
# Starts like DER (the digit zero is a SEQUENCE tag) and is nothing more.
file(CONFIGURE OUTPUT ${fx}/not-a-cert.der CONTENT "0 is the only DER thing about this certificate.\n")

qovo_msi(OUTPUT ${fx}/CertGate.msi WXS ${QOVO_E2E_FIXTURES}/fixture.wxs ARCH x64
  DEFINES ProductCode=1e5b9c40-2222-4a00-8000-000000000001 ComponentGuid=1e5b9c40-2222-4a00-8000-000000000101
          Name=CertGate Allow=1 Reboot=0 FilesDir=.
  DEPENDS ${QOVO_E2E_FIXTURES}/payload.txt)

# Runs of it that keep their directory (a customisation copy in it) do not
# sit out the cleanup's retries: those are CleanupRetriesAHeldFileThenReports'
# subject.
qovo_add_stub(stub-cabonly PACKAGES any=${fx}/plain.cab MKSTUBRES_ARGS --test-cleanup-wait-max 20)
qovo_add_stub(stub-badcert PACKAGES amd64=${fx}/CertGate.msi CERT ${fx}/not-a-cert.der)

qovo_add_e2e(cert SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst-cert.cpp STUBS stub-cabonly stub-badcert LOCKS qovostub)
get_target_property(demo_cert qovo-stub-inputs QOVO_CERT)
target_compile_definitions(e2e_cert PRIVATE QOVO_DEMO_CERT="${demo_cert}")
