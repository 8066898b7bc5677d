# velmora_embed_text(TARGET t NAMESPACE ns FUNCTION fn INPUT file): compiles the text of file
# into target t as `std::string_view ns::fn()`, its @NAME@ placeholders replaced by the build's
# settings (cmake/settings.cmake); rebuilt when the file changes.
function(velmora_embed_text)
  cmake_parse_arguments(ARG "" "TARGET;NAMESPACE;FUNCTION;INPUT" "" ${ARGN})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  file(MAKE_DIRECTORY ${dir})
  get_filename_component(name ${ARG_INPUT} NAME)
  set(text ${dir}/${name})
  configure_file(${ARG_INPUT} ${text} @ONLY)
  set(out ${dir}/${ARG_FUNCTION}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND velmora_embed text --out ${out} --namespace ${ARG_NAMESPACE}
            --function ${ARG_FUNCTION} --input ${text}
    DEPENDS velmora_embed ${text}
    COMMENT "Embedding ${ARG_INPUT}"
    VERBATIM)
  target_sources(${ARG_TARGET} PRIVATE ${out})
endfunction()
