set(AREA_KIND gui)
# The server's message reader decodes what the client sent.
set(AREA_LIBS tolvad_obj)
