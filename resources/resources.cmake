# Placeholder until the resource compiler lands: no compiled resources yet.
set(KELV_RESOURCE_SOURCES)
