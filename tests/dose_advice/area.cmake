set(AREA_KIND core)
