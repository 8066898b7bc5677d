// placeholder: page API, written by the platform bridge
