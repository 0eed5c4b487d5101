" Vim syntax file
" Language:    Kovrel
" Filenames:   *.kv
"
" Built-in names are coloured only where they are called (followed by "("): a call by a
" built-in's name always reaches the built-in, while the same word elsewhere is an ordinary
" name. The extension built-ins have a group of their own.

if exists("b:current_syntax")
  finish
endif

let s:cpo_save = &cpo
set cpo&vim

syntax case match

syntax keyword kovrelStatement     let return global break continue
syntax keyword kovrelDefine        def nextgroup=kovrelFunctionName skipwhite
syntax match   kovrelFunctionName  "\h\w*" contained
syntax keyword kovrelConditional   if else match
syntax keyword kovrelRepeat        while for in
syntax keyword kovrelException     try catch
syntax keyword kovrelOperatorWord  and or not
syntax keyword kovrelBoolean       true false

" The 39 built-ins.
syntax match kovrelBuiltinFunction "\<\%(print\|input\|len\|push\|pop\|reverse\|contains\|split\|slice\|upper\|lower\|concat\|typeof\|is_number\|is_string\|is_array\|is_dict\)\ze\s*("
syntax match kovrelBuiltinFunction "\<\%(abs\|sqrt\|pow\|floor\|ceil\|round\|min\|max\|random\|random_range\)\ze\s*("
syntax match kovrelBuiltinFunction "\<\%(window\|present\|is_open\|clear\|window_width\|window_height\|rect\|color\|circle\|triangle\|draw\|fill\)\ze\s*("
" Extension built-ins (reached only when the name is bound to nothing where it is called).
syntax match kovrelExtensionFunction "\<\%(key_down\|key_pressed\|mouse_x\|mouse_y\|mouse_down\|mouse_pressed\|time\|frame_rate\|text\|save_frame\)\ze\s*("
syntax match kovrelExtensionFunction "\<\%(set\|keys\|values\|has\|remove\|sort\|join\|int\|float\|str\|format\|ord\|chr\|args\)\ze\s*("

" Integers and floats: digits, and a fraction only when a digit follows the point
" (1..5 is a range, 1.x a member of 1).
syntax match kovrelNumber "\<\d\+\%(\.\d\+\)\="

" Two-character operators first, so that "**" or "=>" is not read as two.
syntax match kovrelOperator "\*\*\|[-+*/]=\|[=!<>]=\|=>\|->\|\.\.\|[-+*/%=<>!?]"

" Strings may span lines; only these five escapes mean something, any other backslash
" stays as written.
syntax region kovrelString start=+"+ skip=+\\\\\|\\"+ end=+"+ contains=kovrelEscape
syntax match  kovrelEscape +\\[\\nrt"]+ contained

" Comments come last, so "/*" starts a comment rather than a division.
syntax keyword kovrelTodo    TODO FIXME XXX NOTE contained
syntax match   kovrelComment "#.*$" contains=kovrelTodo
syntax region  kovrelComment start="/\*" end="\*/" contains=kovrelTodo

highlight default link kovrelStatement         Statement
highlight default link kovrelDefine            Statement
highlight default link kovrelFunctionName      Function
highlight default link kovrelConditional       Conditional
highlight default link kovrelRepeat            Repeat
highlight default link kovrelException         Exception
highlight default link kovrelOperatorWord      Operator
highlight default link kovrelBoolean           Boolean
highlight default link kovrelBuiltinFunction   Function
highlight default link kovrelExtensionFunction Function
highlight default link kovrelNumber            Number
highlight default link kovrelOperator          Operator
highlight default link kovrelString            String
highlight default link kovrelEscape            SpecialChar
highlight default link kovrelTodo              Todo
highlight default link kovrelComment           Comment

let b:current_syntax = "kovrel"

let &cpo = s:cpo_save
unlet s:cpo_save
