set(AREA_KIND server)
set(AREA_TIMEOUT 600)
