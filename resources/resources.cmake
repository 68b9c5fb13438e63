# The module's resource script, compiled at build time.
#
# kelvrc (resources/compiler/) is a host tool: it links nothing of the platform. It
# reads resources/kelvmain.rc with the headers and pictures it names and writes one
# C++ source defining kKelvMainResources (resources/module_resources.h), which the
# module and its white-box test library link. The source is regenerated whenever the
# script or anything it read changes: kelvrc writes a depfile listing every input,
# and the explicit DEPENDS below cover the first build and newly added pictures.

set(KELV_RC_DIR ${CMAKE_SOURCE_DIR}/resources)
set(KELV_RC_SCRIPT ${KELV_RC_DIR}/kelvmain.rc)
set(KELV_RC_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated/resources)
set(KELV_RC_OUTPUT ${KELV_RC_GENERATED_DIR}/kelvmain_resources.cpp)

file(GLOB KELVRC_SOURCES CONFIGURE_DEPENDS ${KELV_RC_DIR}/compiler/*.cpp)
add_executable(kelvrc ${KELVRC_SOURCES})
target_include_directories(kelvrc PRIVATE ${CMAKE_SOURCE_DIR})

file(GLOB KELV_RC_PICTURES CONFIGURE_DEPENDS ${KELV_RC_DIR}/art/*.txt)
file(GLOB KELV_RC_HEADERS CONFIGURE_DEPENDS ${KELV_RC_DIR}/*.h)

add_custom_command(
  OUTPUT ${KELV_RC_OUTPUT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KELV_RC_GENERATED_DIR}
  COMMAND kelvrc -I ${CMAKE_SOURCE_DIR} --depfile ${KELV_RC_OUTPUT}.d -o ${KELV_RC_OUTPUT}
          ${KELV_RC_SCRIPT}
  DEPENDS kelvrc ${KELV_RC_SCRIPT} ${KELV_RC_HEADERS} ${KELV_RC_PICTURES}
  DEPFILE ${KELV_RC_OUTPUT}.d
  COMMENT "Compiling the resource script kelvmain.rc"
  VERBATIM)

set(KELV_RESOURCE_SOURCES ${KELV_RC_OUTPUT})

# Targets in other folders (the fuzz harnesses' copy of the module) compile the generated
# source too; they depend on this target so that it exists before they do.
add_custom_target(kelv_resources DEPENDS ${KELV_RC_OUTPUT})
