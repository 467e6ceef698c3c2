# One check of the signed QovoStub.exe (see tst-sign.cmake).
#   CHECK=SignatureVerifies        osslsigncode accepts the one signature for CERT, whose
#                                  description is DESCRIPTION
#   CHECK=SigningIsReproducible    signing UNSIGNED again gives SIGNED byte for byte
#   CHECK=OnlyTheSignatureWasAdded SIGNED without its signature is UNSIGNED
file(MAKE_DIRECTORY ${WORK})
if(CHECK STREQUAL "SignatureVerifies")
  execute_process(COMMAND ${OSSLSIGNCODE} verify -in ${SIGNED} -CAfile ${CERT}
                  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "Number of verified signatures: 1" OR NOT out MATCHES "Succeeded")
    message(FATAL_ERROR "${SIGNED} does not verify against ${CERT}:\n${out}")
  endif()
  string(FIND "${out}" "\n\tText description: ${DESCRIPTION}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the signature of ${SIGNED} is not described as '${DESCRIPTION}':\n${out}")
  endif()
elseif(CHECK STREQUAL "SigningIsReproducible")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSETTINGS=${SIGN_SETTINGS} -DIN=${UNSIGNED} -DOUT=${WORK}/again.exe -P ${SIGN_SCRIPT}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "signing ${UNSIGNED} again failed")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/again.exe ${SIGNED} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "signing ${UNSIGNED} again gave other bytes than ${SIGNED}")
  endif()
elseif(CHECK STREQUAL "OnlyTheSignatureWasAdded")
  file(REMOVE ${WORK}/stripped.exe)
  execute_process(COMMAND ${OSSLSIGNCODE} remove-signature -in ${SIGNED} -out ${WORK}/stripped.exe
                  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "osslsigncode remove-signature failed:\n${out}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/stripped.exe ${UNSIGNED} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${SIGNED} differs from ${UNSIGNED} in more than its signature")
  endif()
else()
  message(FATAL_ERROR "unknown CHECK '${CHECK}'")
endif()
