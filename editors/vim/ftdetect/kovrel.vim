" Kovrel scripts end in .kv. Set, not setf: Vim's own detection may have claimed *.kv for
" another language already, and a file named here should win.
autocmd BufRead,BufNewFile *.kv set filetype=kovrel
