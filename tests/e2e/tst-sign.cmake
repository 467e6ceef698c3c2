# The Authenticode signature of QovoStub.exe, when the build signs it: valid
# for its certificate, reproducible, and the only change to the link output.
get_target_property(sign_cert QovoStub QOVO_SIGN_CERT)
if(NOT sign_cert)
  return()
endif()
get_target_property(sign_settings QovoStub QOVO_SIGN_SETTINGS)
find_program(OSSLSIGNCODE osslsigncode REQUIRED)
set(sign_check ${CMAKE_COMMAND} -DSIGNED=$<TARGET_FILE:QovoStub>
    -DUNSIGNED=$<TARGET_FILE_DIR:QovoStub>/QovoStub-unsigned.exe -DWORK=${QOVO_E2E_OUT}/sign -DOSSLSIGNCODE=${OSSLSIGNCODE}
    -DCERT=${sign_cert} -DSIGN_SETTINGS=${sign_settings} "-DDESCRIPTION=Qovolane Installer"
    -DSIGN_SCRIPT=${CMAKE_SOURCE_DIR}/cmake/QovoSign.cmake)
foreach(check SignatureVerifies SigningIsReproducible OnlyTheSignatureWasAdded)
  add_test(NAME e2e.sign.${check}
           COMMAND ${sign_check} -DCHECK=${check} -P ${CMAKE_CURRENT_LIST_DIR}/check-signature.cmake)
endforeach()
