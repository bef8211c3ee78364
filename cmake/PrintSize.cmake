# Prints a built file's size: cmake -DFILE=path -P PrintSize.cmake
file(SIZE ${FILE} size)
get_filename_component(name ${FILE} NAME)
message(STATUS "${name}: ${size} bytes")
