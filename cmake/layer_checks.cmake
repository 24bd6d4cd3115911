# Checks that a layer calls only the layers it is allowed to use.
#
# The layers are static libraries, and a static library never complains about
# a call it cannot resolve: the final link does, and only when no object that
# it pulls in for other reasons happens to define the callee. So each layer is
# also linked on its own into a small program that takes every one of its
# objects (whole archive) together with only the layers below it; a call into a
# layer above is then an undefined reference, and the build stops.
function(parlivo_check_layer layer)
  add_executable(${layer}_link_check "${PARLIVO_ROOT}/cmake/layer_link_check.cpp")
  target_link_libraries(${layer}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${layer}>" ${ARGN})
endfunction()
