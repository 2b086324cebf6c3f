# Writes a C++ source that holds text files as byte arrays with a function
# returning each as a std::string_view: the run page's script, style and the
# chart library it carries inline, so that the host needs no file at run time.
#
# Inputs (cmake -P): TREMA_EMBED_OUTPUT (the .cc to write) and
# TREMA_EMBED_ITEMS, NAME=PATH pairs separated by | (NAME a C++ identifier).
cmake_minimum_required(VERSION 3.20)
set(_source "// Made by cmake/embed_assets.cmake from the files under host/views/assets; do not edit.\n")
string(APPEND _source "#include <string_view>\n\nnamespace trema::host::assets {\n")
string(REPLACE "|" ";" _items "${TREMA_EMBED_ITEMS}")
foreach(_item IN LISTS _items)
  string(REGEX REPLACE "=.*" "" _name "${_item}")
  string(REGEX REPLACE "^[^=]*=" "" _path "${_item}")
  file(READ "${_path}" _hex HEX)
  string(LENGTH "${_hex}" _digits)
  math(EXPR _bytes "${_digits} / 2")
  # Sixteen bytes to a line.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," _chars "${_hex}")
  string(REGEX REPLACE "(('[^']*',){16})" "\\1\n" _chars "${_chars}")
  string(APPEND _source "namespace {\nconstexpr char k${_name}[] = {\n${_chars}'\\0'};\n}  // namespace\n")
  string(APPEND _source "std::string_view ${_name}() { return {k${_name}, ${_bytes}}; }\n\n")
endforeach()
string(APPEND _source "}  // namespace trema::host::assets\n")
# Rewritten only when it changes, so that nothing rebuilds needlessly.
file(WRITE "${TREMA_EMBED_OUTPUT}.new" "${_source}")
file(COPY_FILE "${TREMA_EMBED_OUTPUT}.new" "${TREMA_EMBED_OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${TREMA_EMBED_OUTPUT}.new")
