// placeholder: shell-open page API, written by the platform shell-open facility
