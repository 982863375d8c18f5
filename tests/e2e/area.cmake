# The client's windows against tolvad running in-process on a demo database.
set(AREA_KIND e2e)
set(AREA_TIMEOUT 300)
