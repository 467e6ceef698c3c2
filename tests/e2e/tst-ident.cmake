# A stub built for another product: its identity as a user, an administrator
# and Windows see it. Its company carries quotes, a backslash and a letter
# beyond ASCII, which must reach the version block as they are; a second
# product names the project's own mutex, which it then shares.
set(fx ${QOVO_E2E_OUT}/fixtures)
qovo_add_stub(stub-zentro PACKAGES any=${fx}/plain.cab VERSION 3.4.0.7 PRODUCT_NAME Zentro
              COMPANY "Zentro \"Labs\" \\ Zürich" SIGN_KEY ${QOVO_ASSETS_DIR}/demo-key.pem
              SIGN_CERT ${QOVO_ASSETS_DIR}/demo-cert.pem)
qovo_add_stub(stub-sharedmutex PACKAGES any=${fx}/plain.cab PRODUCT_NAME Orbel MUTEX_NAME QovoStubInstaller)

qovo_add_e2e(ident SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst-ident.cpp STUBS stub-zentro stub-sharedmutex)
target_link_libraries(e2e_ident PRIVATE version)

# The description that a UAC prompt shows is the title.
get_target_property(zentro_sign_settings stub-zentro QOVO_SIGN_SETTINGS)
find_program(OSSLSIGNCODE osslsigncode REQUIRED)
add_test(NAME e2e.sign.ZentroDescription
         COMMAND ${CMAKE_COMMAND} -DSIGNED=$<TARGET_FILE:stub-zentro> -DWORK=${QOVO_E2E_OUT}/sign-zentro
                 -DOSSLSIGNCODE=${OSSLSIGNCODE} -DCERT=${QOVO_ASSETS_DIR}/demo-cert.pem
                 "-DDESCRIPTION=Zentro Installer" -DCHECK=SignatureVerifies
                 -P ${CMAKE_CURRENT_LIST_DIR}/check-signature.cmake)
