# cmake -DLAYERS=<written layers> -DDOC=<docs/ARCHITECTURE.md> -P CheckLayers.cmake
# Fails unless the document's layer block lists exactly the layers the build
# defines, in the same order with the same links.
file(READ ${LAYERS} built)
file(READ ${DOC} doc)
string(FIND "${doc}" "<!-- layers -->\n```\n" start)
string(FIND "${doc}" "```\n<!-- /layers -->" end)
if(start EQUAL -1 OR end EQUAL -1)
  message(FATAL_ERROR "${DOC} has no layer block (<!-- layers --> ... <!-- /layers -->)")
endif()
string(LENGTH "<!-- layers -->\n```\n" skip)
math(EXPR from "${start} + ${skip}")
math(EXPR length "${end} - ${from}")
string(SUBSTRING "${doc}" ${from} ${length} shown)
if(NOT shown STREQUAL built)
  message(FATAL_ERROR "The layers in ${DOC} differ from the build's. The build has:\n${built}")
endif()
