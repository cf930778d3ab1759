# Writes a C++ source that holds the bytes of INPUT as an array SYMBOL.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" len)
math(EXPR count "${len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" body "${body}")
file(WRITE "${OUTPUT}" "// Generated from ${NAME}; do not edit.\n#include <cstddef>\n#include <cstdint>\nnamespace vantrel::assets {\nextern const uint8_t ${SYMBOL}[];\nextern const size_t ${SYMBOL}Size;\nconst uint8_t ${SYMBOL}[] = {\n${body}\n};\nconst size_t ${SYMBOL}Size = ${count};\n}\n")
